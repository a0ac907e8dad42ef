// The files a drag carries: what a form adds when files are dropped on it.
#pragma once

#include <string>
#include <vector>

class QMimeData;

// The local files among the drag's URLs, as file-system bytes, in the drag's order. Empty when
// the drag carries no local file (text, or only remote URLs).
std::vector<std::string> DroppedFileNames(const QMimeData& data);
