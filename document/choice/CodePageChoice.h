// Which code page a document's bytes are shown in: the locale's, or under a UTF-8 locale the one
// its first telling file's text is in.
#pragma once

#include "document/base/CodePage.h"
#include "document/codepages/CodePageTeller.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plenmor {

// The code page of one document.
//
// Under a locale whose character set is not UTF-8 it is the locale's code page, fixed. Under a
// UTF-8 locale it follows the files: the first file whose text is not plain ASCII decides, as the
// code page teller names it (UTF-8 when the text is valid UTF-8, else the legacy code page whose
// reading of the bytes is the most plausible text, whatever the desktop's language; the locale's
// language only breaks a near tie). A Chinese document that would be GBK is GB18030, which reads
// every GBK text alike and also holds the characters GBK has no bytes for. Later files never
// change it.
//
// While the choice is open (empty document, or text of ASCII alone), the code page is the 8-bit
// one the locale's language has on Windows (GBK, as GB18030, for Chinese of China and Singapore,
// Big5 for Taiwan and Hong Kong, Shift_JIS in Windows' form for Japanese, windows-949 for Korean,
// windows-125x and windows-874 for the others), or UTF-8 for a language without one. A code page
// the user chooses fixes the choice for the document, and no file overrides it. Clearing the
// document reopens a choice that files made.
class CodePageChoice {
public:
    // The choice under the locale whose character set has `localeCodePage` and whose name is
    // `localeName`, as setlocale(LC_CTYPE, nullptr) gives it ("zh_CN.UTF-8", "C.UTF-8").
    static CodePageChoice ForLocale(const CodePage& localeCodePage, std::string_view localeName);

    // A choice the user made, as with a code page named on the command line.
    static CodePageChoice FixedTo(CodePage codePage);

    // The 8-bit code page the language of `localeName` has on Windows; none for a language
    // without one (and for "C" and "POSIX").
    static std::optional<CodePage> LegacyCodePageOf(std::string_view localeName);

    // The code page a document takes for text told in `codePage`: GB18030 for GBK, which reads
    // GBK's bytes alike and also shows its four-byte characters; any other as it is.
    static CodePage InDocument(const CodePage& codePage);

    const CodePage& Current() const noexcept { return current; }
    bool IsOpen() const noexcept { return state == State::Open; }
    bool IsFixedByUser() const noexcept { return state == State::FixedByUser; }

    // The code pages the choice starts from: UTF-8 and the legacy one (UTF-8 alone for a
    // language without one), or the one fixed code page of the locale.
    const std::vector<CodePage>& Candidates() const noexcept { return candidates; }

    // Takes note of a file's bytes about to be added (its start is enough: the first block that
    // loading reads); true when Current() changed (the text shown must be drawn again). Looks at
    // nothing unless the choice is open. Only a text that tells its code page surely decides
    // (CodePageTelling::ToldSurely): one too thin or too mixed to tell leaves the choice open.
    bool NoteFileBytes(std::string_view bytes);
    // The same for a file read by name; a file that cannot be read leaves the choice as it was
    // (the add command reports the failure). Reads nothing unless the choice is open.
    bool NoteFile(const std::string& fileName);
    // The same for a text whose code page was told.
    bool NoteToldCodePage(const ToldCodePage& told);
    // What text beyond ASCII that the user typed or pasted does to the document.
    enum class EnteredText {
        Kept, // the current code page holds it, or took it in: it is written in that code page
        ShownAnew, // Current() changed: the text shown must be drawn again, its bytes as they are
        // Current() changed to UTF-8, and the document holds typed and pasted text alone, no
        // file's bytes: that text is to be written anew in UTF-8
        Reencode,
        // A file, the user or the locale settled a code page that cannot hold the text: it is not
        // entered, and the user is told why
        Refused,
    };
    // Takes note of text beyond ASCII that the user typed or pasted; `held` says whether the
    // current code page holds all of it. While the choice is open, the text decides it: the
    // current code page stays where it holds the text; otherwise the document takes UTF-8, which
    // holds any text. While only such text settled it (no file added, no choice by hand), text
    // the code page cannot hold moves the document to UTF-8 too, and the text entered so far is
    // written anew. Once a file, the user or the locale settled it, such text is refused.
    EnteredText NoteEnteredText(bool held);
    // A file was added to the document: from now on its bytes are the document's, and entered
    // text never writes them anew.
    void NoteFileAdded();

    // The code page that reads a file's text (by its start) plainly better than the current one,
    // the locale's language breaking near ties; none where the current one reads it as well as
    // any other, or the evidence is thin.
    std::optional<std::string> ReadsBetter(std::string_view start) const;

    // The user's choice, which no file changes; true when the text reads otherwise now (false
    // for the current code page, even by another of its names).
    bool ChooseByUser(CodePage codePage);

    // After the document was cleared: a choice files made is open again.
    void Reopen();

    // The code pages a user is offered: UTF-8, GBK, GB18030, Big5, Shift_JIS, windows-949,
    // EUC-KR, windows-1252, then every other code page the teller can name (TellableCodePages),
    // then the candidates, the one a file's text was last told in and the current one where they
    // are not among those, each once.
    std::vector<CodePage> CommonCodePages() const;

    // Whether two code pages read bytes alike: the same converter, whatever names they go by.
    static bool SameCodePage(const CodePage& first, const CodePage& second);

private:
    enum class State {
        Open, // no file has told the candidates apart; Current() is the legacy code page
        // text the user entered chose, and no file was added; Reopen() opens it again
        DecidedByEnteredText,
        DecidedByText, // a file's text chose; Reopen() opens it again
        Fixed, // one candidate only: the locale's code page
        FixedByUser,
    };

    CodePageChoice(std::vector<CodePage> candidates, State state, std::string localeName = {});

    std::vector<CodePage> candidates; // invariant: not empty; UTF-8 first when two
    CodePage current;
    State state;
    std::string localeName; // its language breaks near ties between the code pages a text fits
    std::optional<CodePage> told; // the code page a file's text was last told in
    bool fileAdded = false; // since the choice was made or last reopened
};

} // namespace plenmor
