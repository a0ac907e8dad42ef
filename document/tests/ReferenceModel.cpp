// Plain, obviously correct versions of the text rules, for the tests.
#include "ReferenceModel.h"

namespace plenmor::reference {

std::string NormalizeLineBreaks(std::string_view bytes, const CodePage& codePage)
{
    std::string result;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const char byte = bytes[i];
        const bool hasNext = i + 1 < bytes.size();
        // The pair is tested before the single bytes, or one CR LF would come out as two breaks.
        // CR CR LF gives two: the first CR alone, then the pair.
        if (byte == '\r' && hasNext && bytes[i + 1] == '\n') {
            result += "\r\n";
            i += 2;
        } else if (byte == '\r' || byte == '\n') {
            result += "\r\n";
            i += 1;
        } else {
            // A character's bytes are copied together, so none of them is tested as a break by
            // itself. The length must be at least 1 for the loop to end.
            const std::size_t length = codePage.CharacterLength(bytes, i);
            result += bytes.substr(i, length);
            i += length;
        }
    }
    return result;
}

std::vector<std::string> Lines(std::string_view text)
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            lines.push_back(line);
            line.clear();
            i += 2;
        } else {
            line += text[i];
            i += 1;
        }
    }
    // An empty rest adds nothing: "" has no lines, while CR LF CR LF has two empty ones.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

std::string AppendLines(std::string_view document, std::string_view buffer)
{
    std::string result(document);
    // Chosen once, from the document before anything is added. Adding "b\r\nc" to "a\r\n" gives
    // "a\r\nb\r\nc\r\n", but to "a" gives "a\r\nb\r\nc", with no final break.
    const bool followEachLine = document.empty() || document.ends_with("\r\n");
    for (const std::string& line : Lines(buffer)) {
        if (followEachLine)
            result += line + "\r\n";
        else
            result += "\r\n" + line;
    }
    return result;
}

std::string AddFile(std::string_view document, std::string_view fileBytes, const CodePage& codePage)
{
    // The file's text ends before its first NUL; without one, find returns npos and substr keeps
    // every byte.
    const std::string text
        = NormalizeLineBreaks(fileBytes.substr(0, fileBytes.find('\0')), codePage);
    // AppendLines would put a CR LF after an unfinished last line; loading leaves "a" as "a".
    if (document.empty())
        return text;
    return AppendLines(document, text);
}

} // namespace plenmor::reference
