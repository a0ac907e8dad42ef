// Fuzz target of the code page teller, on texts up to 64 KB (the fuzzer's longest input), in a
// language and against a document's code page the input chooses:
// - it answers every input without a fault, in bounded time (the fuzzer's time limit per input);
// - the same bytes give the same answer, asked again of a telling made afresh;
// - a code page told surely is the one told;
// - a code page found to read the text plainly better than the document's is the one told, and
//   never one that reads text as the document's does.
// Input: a byte each chooses the language and the document's code page; the rest is the text.
#include "FuzzInput.h"
#include "document/codepages/CodePageConverter.h"
#include "document/codepages/CodePageTeller.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using plenmor::fuzz::Require;

constexpr std::array kLanguages = { "", "zh_CN", "zh_TW", "ja", "ko_KR", "ru_RU", "de_DE" };

struct Answers {
    plenmor::ToldCodePage told;
    std::optional<plenmor::ToldCodePage> toldSurely;
    std::optional<std::string> readsBetter;

    bool operator==(const Answers&) const = default;
};

Answers AnswersOf(
    const plenmor::CodePageTelling& telling, std::string_view language, std::string_view codePage)
{
    return { telling.Told(language), telling.ToldSurely(language),
        telling.ReadsBetterThan(codePage, language) };
}

plenmor::CodePageTelling TakenWhole(std::string_view text)
{
    plenmor::CodePageTelling telling;
    telling.Take(text);
    return telling;
}

std::vector<std::string> DocumentCodePages()
{
    std::vector<std::string> names = { "UTF-8" };
    for (const std::string_view name : plenmor::TellableCodePages())
        names.emplace_back(name);
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::vector<std::string> codePages = DocumentCodePages();
    plenmor::fuzz::FuzzInput input(data, size);
    const std::string_view language = kLanguages[input.Byte() % kLanguages.size()];
    const std::string& codePage = codePages[input.Byte() % codePages.size()];
    const std::string_view text = input.Rest();

    const Answers answers = AnswersOf(TakenWhole(text), language, codePage);
    // Asked again, of a telling made afresh (each answer tells the text anew).
    Require(plenmor::TellCodePage(text, language) == answers.told);

    if (answers.toldSurely)
        Require(*answers.toldSurely == answers.told);
    if (answers.readsBetter) {
        Require(*answers.readsBetter == answers.told.name);
        Require(!plenmor::ReadsAlike(*answers.readsBetter, codePage));
    }
    return 0;
}
