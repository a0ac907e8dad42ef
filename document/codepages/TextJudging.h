// Judging a text against code pages from the start of a file, given a piece at a time.
#pragma once

#include "document/base/CodePage.h"

#include <optional>
#include <string>
#include <string_view>

namespace plenmor {

// Judges a text against code pages by the start of a file, given a piece at a time as the file
// is read, so that no more of it is read than the judgement needs.
class TextJudging {
public:
    virtual ~TextJudging() = default;

    // Takes the next piece of the start; false once what follows cannot change the judgement.
    virtual bool Take(std::string_view piece) = 0;

    // The code page that reads the start taken plainly better than `codePage` does, by its name
    // as --code-page takes it; none for a text that `codePage` reads as well as any other, and
    // where the evidence is thin.
    virtual std::optional<std::string> ReadsBetter(const CodePage& codePage) const = 0;
};

} // namespace plenmor
