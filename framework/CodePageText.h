// Texts in the code page as the user sees them: code-page bytes to Qt strings and back.
#pragma once

#include "document/base/CodePage.h"

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

// The bytes decoded from the code page, for showing them in a message (a failure's text, a file
// name as the file system gives it): CR LF, and a lone CR or LF, as a line break, and a byte that
// is no character of the code page as a replacement character; a code page without a converter
// is read as Latin-1, byte for byte, so that nothing is dropped.
QString FromCodePage(std::string_view bytes, const plenmor::CodePage& codePage);

// The text as bytes of the code page. A character the code page cannot hold becomes "?", as in
// an 8-bit text control; a line break becomes CR LF.
std::string ToCodePage(QStringView text, const plenmor::CodePage& codePage);
