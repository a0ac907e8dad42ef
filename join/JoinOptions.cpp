// Reading plenmor-join's command line, and its help text.
#include "JoinOptions.h"

#include <algorithm>
#include <cstddef>

namespace plenmor {

namespace {

    // A raw string literal, so line breaks and column spacing print exactly as they stand here. A
    // closing parenthesis directly followed by a double quote would end it early, so the text must
    // not contain that pair. HelpText hands it out whole, and a test pins the usage lines at its
    // start.
    constexpr std::string_view kHelp
        = R"(Usage: plenmor-join [--code-page NAME] [--convert] [-o OUTPUT] FILE...
  or:  plenmor-join --detect FILE...
  or:  plenmor-join --help | --version

Joins text files exactly as the window's add command does, one after the other, and
writes the result to OUTPUT, or to standard output when -o is not given.

The joined document starts empty. Each FILE, in the order given, is read:
  - every line break becomes CR LF: CR LF stays, a lone CR and a lone LF each
    become CR LF (so LF CR and CR CR LF are two breaks);
  - a lead byte of a double-byte character keeps the byte after it, so a CR or
    LF right after a lead byte is part of that character and not a break;
  - everything from the first NUL byte on is dropped;
  - nothing else changes: no conversion unless --convert is given, and a
    byte-order mark stays as it is.
While the document is empty, the file's text becomes the document. Otherwise the
file's lines are appended: after a document that ends with CR LF each line is
followed by CR LF; after one that does not, each line is preceded by CR LF and
no CR LF is added at the end. An empty file adds nothing.

The output holds exactly the document's bytes. The files are read and written a
block at a time, so the joiner uses the same small amount of memory however
much it joins, and it has no size limit (the window's limit of 1 GiB for a
document does not apply here).

Every FILE is checked (a readable regular file, or "-") before anything is
written. Each file's start is judged with the join's code page presumed: a file
that another code page proves to be in (the join's reads it with faults beyond a
stray byte or two and the other reads it as plausible text, or it is valid
UTF-8 of several characters, or, on long text, the other reading is
overwhelmingly more plausible) gets a warning on standard error naming both,
and is joined byte for byte all the same. Plain ASCII text never gets one, nor
does text that the join's code page reads as well (GBK text in a GB18030 join,
for one), nor the join's own text however short, in capitals or repeated, nor a
file too thin to tell. A UTF-16 or UTF-32 file (told by its byte-order mark)
cannot be joined byte for byte: without --convert it is refused during the
checks, with exit status 1. OUTPUT is replaced only when everything has succeeded: on any failure
it is left as it was. Standard output is written as the files are read, so a
failure after the checks (a file that can no longer be read, a full disk, a
reader that went away) leaves on standard output the part of the result written
before it, as with any filter; the exit status is then 1.

Options:
  --code-page NAME   which bytes lead a double-byte character: GBK (cp936,
                     GB2312, GB18030), Big5 (cp950), Shift_JIS (cp932), EUC-KR
                     (cp949), EUC-JP, UTF-8, or a single-byte code page such as
                     ISO-8859-1, cp1252, KOI8-R or ASCII. Default: the code
                     page of the locale's character set (LC_ALL, LC_CTYPE,
                     LANG). "auto": the code page told (see --detect) of the
                     first FILE whose text tells it surely (not a stray byte
                     or a short title); where none does, of the first that
                     is not plain ASCII. With none, the locale's.
  --detect           join nothing: print one line per FILE, its name, a colon,
                     a space and the code page its text is in, under the name
                     --code-page takes: ASCII for plain ASCII text, UTF-8 for
                     valid UTF-8 (a short text only where UTF-8 reads it as
                     plausibly as any legacy code page), else the one that reads it as
                     the most plausible text (GBK, Big5, Shift_JIS, EUC-JP,
                     EUC-KR, windows-1251, KOI8-R, ISO-8859-2, ...). The
                     whole text, up to its first NUL byte, is checked for
                     UTF-8; a legacy code page is told from the first 64 KiB.
                     Where texts fit several code pages about equally, the
                     locale's language decides. Where the text does not
                     settle it (a few bytes above 0x7F, or two code pages
                     that read it as different text and score alike), the
                     runner-up follows the guess in parentheses, as in
                       notes.txt: windows-1250 (or ISO-8859-2)
                     A file that cannot be read gets its message on standard
                     error; the others are still told, and the exit status
                     is 1. When the code page told is wrong, name the right
                     one with --code-page.
  --convert          convert each file whose text is in another code page,
                     and each UTF-16 or UTF-32 file, to the join's code page
                     before joining it; its line breaks then become CR LF
                     as any file's do. A character the join's code page
                     cannot hold, and a byte sequence that is no character
                     in the file's code page, becomes "?", and a warning
                     counts them for each file. A UTF-8 byte-order mark of a
                     converted file is dropped.
  -o, --output OUTPUT
                     write to this file instead of standard output
  -h, --help         print this help and exit
      --version      print the version and exit
  --                 end of options: every later argument is a FILE

A FILE named "-" is standard input, which may be named once: it is read as it
arrives, a block at a time, in the same small memory as a file, and judged
and joined in its place as a file of its bytes would be (its start is kept
for that while it is checked). --code-page auto tells it from its first 64 KiB;
--detect tells it whole and names it "-". A terminal is read until Ctrl+D.
Name a file called "-" as "./-".

Exit status:
  0  the files were joined and written (or, with --detect, told)
  1  a file could not be read or the result could not be written; the message
     is printed to standard error
  2  the command line is wrong (unknown option or code page, no FILE)
)";

    // The value of an option given as "--name=value", "--name value", "-ovalue" or "-o value".
    class ArgumentReader {
    public:
        // Keeps a reference to the vector and copies nothing, so the vector must outlive the
        // reader. ParseJoinOptions meets this by passing its own parameter to a local reader.
        explicit ArgumentReader(const std::vector<std::string_view>& arguments)
            : arguments(arguments)
        {
        }

        bool AtEnd() const noexcept { return index >= arguments.size(); }
        // Has no bounds check of its own: call it only after AtEnd has returned false, as the
        // parsing loop and Value both do.
        std::string_view Next() { return arguments[index++]; }

        // Takes the following argument as the value whatever it looks like, even with a leading
        // dash: in "-o -- a" the output is named "--" and "a" is still read as the next argument.
        std::string_view Value(std::string_view option)
        {
            // An option that comes last has nothing after it, as in "good.txt -o"; without this
            // test Next would index past the end of the vector.
            if (AtEnd())
                throw UsageError("option '" + std::string(option) + "' needs a value");
            return Next();
        }

    private:
        const std::vector<std::string_view>& arguments;
        // Position of the next unread argument. The parsing loop and Value advance the same index,
        // which is why an option's value is not read again as a file name.
        std::size_t index = 0;
    };

    // A name the code pages do not know is a usage error, with their message.
    CodePage CodePageNamed(std::string_view name)
    {
        // main catches only UsageError around the parsing, so a std::invalid_argument let through
        // here would end the program instead of giving the message and exit status 2.
        try {
            return CodePage::FromName(name);
        } catch (const std::invalid_argument& error) {
            throw UsageError(error.what());
        }
    }

    // Fills either codePage or codePageAuto, never both, so later code need not decide which of
    // the two wins.
    void SetCodePage(JoinOptions& options, std::string_view name)
    {
        // Both fields are tested because either may have been set first: "GBK" then "auto" is
        // refused just as "auto" then "GBK" is, and so is the same name given twice.
        if (options.codePage || options.codePageAuto)
            throw UsageError("option '--code-page' given more than once");
        // The comparison is exact and comes before the name lookup; any other spelling goes to
        // CodePageNamed and stands or falls there.
        if (name == "auto")
            options.codePageAuto = true;
        else
            options.codePage = CodePageNamed(name);
    }

    void SetOutput(JoinOptions& options, std::string_view name)
    {
        // What counts is that a name was given, not what it holds: after "--output=" the optional
        // is set, though to an empty string, and a second output option is refused.
        if (options.outputName)
            throw UsageError("option '-o' given more than once");
        options.outputName = std::string(name);
    }

    bool IsOption(std::string_view argument) noexcept
    {
        // The length test comes first for two reasons: it makes a lone "-" a file name, and it
        // keeps front() from being called on an empty argument, which therefore counts as a file
        // name too.
        return argument.size() > 1 && argument.front() == '-';
    }

    // Reads one option; false when it asked for help or the version, which end the reading.
    bool ReadOption(std::string_view argument, ArgumentReader& reader, JoinOptions& options)
    {
        // The prefixes include the equals sign, so cutting off their length leaves just the value:
        // "--code-page=gbk" loses 12 characters and gives "gbk".
        constexpr std::string_view codePagePrefix = "--code-page=";
        constexpr std::string_view outputPrefix = "--output=";

        // Returns at once, so whatever follows is not looked at: "--help --frobnicate" shows the
        // help, while "--frobnicate --help" fails on the first argument.
        if (argument == "--help" || argument == "-h") {
            options.showHelp = true;
            return false;
        }
        if (argument == "--version") {
            options.showVersion = true;
            return false;
        }
        // The order of the tests matters at the end of the chain. The exact "-o" must be tried
        // before the "-o" prefix, or it would set an empty name instead of taking the next
        // argument. The prefix form keeps everything after two characters, so "-oout1" names
        // "out1". Long options cannot fall into it, since their second character is a dash.
        if (argument == "--convert")
            options.convert = true;
        else if (argument == "--detect")
            options.detect = true;
        else if (argument == "--code-page")
            SetCodePage(options, reader.Value(argument));
        else if (argument.starts_with(codePagePrefix))
            SetCodePage(options, argument.substr(codePagePrefix.size()));
        else if (argument == "-o" || argument == "--output")
            SetOutput(options, reader.Value(argument));
        else if (argument.starts_with(outputPrefix))
            SetOutput(options, argument.substr(outputPrefix.size()));
        else if (argument.starts_with("-o"))
            SetOutput(options, argument.substr(2));
        else
            throw UsageError("unknown option '" + std::string(argument) + "'");
        return true;
    }

} // namespace

// Works in two stages: the loop sorts arguments into options and file names, then the checks after
// it judge the combination.
JoinOptions ParseJoinOptions(const std::vector<std::string_view>& arguments)
{
    JoinOptions options;
    ArgumentReader reader(arguments);
    bool optionsEnded = false;
    while (!reader.AtEnd()) {
        const std::string_view argument = reader.Next();
        // Once optionsEnded is set everything lands here, so a second "--" is a file name.
        if (optionsEnded || !IsOption(argument)) {
            // Tested before the name is added, since otherwise the first "-" would find itself.
            // Other names may repeat, so one file can be joined several times.
            if (argument == kStandardInputName && NamesStandardInput(options.fileNames))
                throw UsageError("standard input ('-') named more than once");
            options.fileNames.emplace_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (!ReadOption(argument, reader, options)) {
            // Leaves before the checks below, so "--help" works with no file named; fileNames may
            // then be empty.
            return options;
        }
    }
    // Conflicts are judged only after the loop because options may come in any order: "-o x
    // --detect" and "--detect -o x" fail alike.
    if (options.detect && options.outputName)
        throw UsageError("option '-o' cannot be used with '--detect'");
    if (options.detect && (options.codePage || options.codePageAuto))
        throw UsageError("option '--code-page' cannot be used with '--detect'");
    // Comes last, so "--detect -o x" without a file reports the conflict and not the missing file.
    if (options.fileNames.empty())
        throw UsageError(options.detect ? "no file to tell" : "no file to join");
    return options;
}

std::string_view HelpText() { return kHelp; }

bool NamesStandardInput(const std::vector<std::string>& fileNames)
{
    // Compares whole names, so "./-" does not match and stays an ordinary file.
    return std::find(fileNames.begin(), fileNames.end(), kStandardInputName) != fileNames.end();
}

} // namespace plenmor
