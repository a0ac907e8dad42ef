// Measures the code page teller on the corpus beside ICU's charset detector and uchardet alone:
// the share of samples each tells right, per code page and size band, all in one run. Also the
// teller with ICU's detector in place of uchardet, and the teller told the text's language.
//
// Usage: plenmor-teller-bench [--corpus FOLDER] [--write FOLDER] [--wrong]
//   --corpus  the corpus (default: document/tests/corpus of the source tree)
//   --write   also writes every sample there as a file, for timing plenmor-join --detect
//   --wrong   lists the samples the teller tells wrong
//
// Samples are cut from each text of the corpus, encoded in each code page it is found in and in
// UTF-8: for each of a range of sizes from 40 bytes to 16 KB, starting at each paragraph (the
// first lines are titles), ending on a character boundary; a sample longer than its text goes
// on from the text's start again. Samples of ASCII alone are left out. A code page told is
// right when it reads the sample as the same text as the true one does (GB18030 for GBK text,
// ISO-8859-1 for windows-1252 text without bytes 0x80-0x9F). Then joins: whether adding each
// sample to a document in one of seven code pages asks about it exactly where the document's code
// page reads it as other text.
#include "document/CodePageTeller.h"

#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::array<std::size_t, 14> kSizes { 40, 64, 100, 160, 250, 400, 640, 1000, 1600, 2500,
    4000, 6400, 10000, 16000 };
// Larger samples are cut from this many starts only: they overlap much more.
constexpr std::size_t kLargeSampleStarts = 4;

struct Band {
    const char* name;
    std::size_t first;
    std::size_t last;
};
constexpr std::array<Band, 5> kBands { { { "40-99", 40, 99 }, { "100-299", 100, 299 },
    { "300-999", 300, 999 }, { "1K-4K", 1000, 3999 }, { "4K-16K", 4000, 16000 } } };

struct ConverterCloser {
    void operator()(UConverter* converter) const noexcept { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

[[noreturn]] void Fail(const std::string& message)
{
    std::fprintf(stderr, "plenmor-teller-bench: %s\n", message.c_str());
    std::exit(2);
}

std::string ReadWhole(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        Fail("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The text read in the code page, or none when the code page cannot read all of it.
std::optional<std::u16string> Decode(const std::string& codePage, std::string_view bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    const Converter converter(ucnv_open(codePage.c_str(), &status));
    if (U_FAILURE(status))
        return std::nullopt;
    ucnv_setToUCallBack(
        converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::u16string text(bytes.size() * 2 + 2, u'\0');
    const int32_t length
        = ucnv_toUChars(converter.get(), text.data(), static_cast<int32_t>(text.size()),
            bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Each character of a UTF-8 text encoded on its own in the code page.
std::vector<std::string> EncodeEach(const std::string& codePage, const std::u16string& text)
{
    UErrorCode status = U_ZERO_ERROR;
    const Converter converter(ucnv_open(codePage.c_str(), &status));
    if (U_FAILURE(status))
        Fail("ICU has no converter " + codePage);
    ucnv_setFromUCallBack(
        converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    std::vector<std::string> characters;
    for (std::size_t index = 0; index < text.size();) {
        const std::size_t length = (text[index] >= 0xD800 && text[index] <= 0xDBFF) ? 2 : 1;
        char bytes[16];
        const int32_t count = ucnv_fromUChars(converter.get(), bytes, sizeof bytes,
            text.data() + index, static_cast<int32_t>(length), &status);
        if (U_FAILURE(status))
            Fail(codePage + " cannot hold a character of the text");
        characters.emplace_back(bytes, static_cast<std::size_t>(count));
        index += length;
    }
    return characters;
}

struct Sample {
    std::string language;
    std::string codePage;
    std::size_t size; // the size asked for; the sample may be a few bytes shorter
    std::size_t start;
    std::string bytes;
};

std::vector<Sample> CutSamples(const std::string& language, const std::string& codePage,
    const std::vector<std::string>& characters, const std::vector<std::size_t>& starts)
{
    std::vector<Sample> samples;
    for (const std::size_t size : kSizes) {
        const std::size_t startCount
            = size >= 1000 ? std::min(kLargeSampleStarts, starts.size()) : starts.size();
        for (std::size_t which = 0; which < startCount; ++which) {
            const std::size_t start = starts[which * starts.size() / startCount];
            std::string bytes;
            for (std::size_t index = start;; index = (index + 1) % characters.size()) {
                if (bytes.size() + characters[index].size() > size)
                    break;
                bytes += characters[index];
            }
            const bool ascii = std::all_of(
                bytes.begin(), bytes.end(), [](char byte) { return (byte & 0x80) == 0; });
            if (!ascii)
                samples.push_back({ language, codePage, size, start, bytes });
        }
    }
    return samples;
}

std::vector<Sample> MakeCorpus(const fs::path& folder)
{
    std::istringstream manifest(ReadWhole(folder / "code-pages.txt"));
    std::vector<Sample> samples;
    std::string line;
    while (std::getline(manifest, line)) {
        if (line.empty() || line.front() == '#')
            continue;
        std::istringstream fields(line);
        std::string fileName, language, codePage;
        fields >> fileName >> language;
        const std::optional<std::u16string> text = Decode("UTF-8", ReadWhole(folder / fileName));
        if (!text)
            Fail(fileName + " is not UTF-8");
        std::vector<std::size_t> starts { 0 };
        std::size_t characterIndex = 0;
        for (std::size_t index = 0; index + 1 < text->size(); ++index) {
            characterIndex += ((*text)[index] >= 0xDC00 && (*text)[index] <= 0xDFFF) ? 0 : 1;
            if ((*text)[index] == u'\n')
                starts.push_back(characterIndex);
        }
        std::vector<std::string> codePages { "UTF-8" };
        while (fields >> codePage)
            codePages.push_back(codePage);
        for (const std::string& name : codePages) {
            std::vector<Sample> more = CutSamples(language, name, EncodeEach(name, *text), starts);
            samples.insert(samples.end(), more.begin(), more.end());
        }
    }
    return samples;
}

struct DetectorCloser {
    void operator()(UCharsetDetector* detector) const noexcept { ucsdet_close(detector); }
};

// What ICU's charset detector says, best first, with its confidence.
std::vector<plenmor::detail::Vote> IcuVotes(std::string_view bytes)
{
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, DetectorCloser> detector(ucsdet_open(&status));
    ucsdet_setText(detector.get(), bytes.data(), static_cast<int32_t>(bytes.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    std::vector<plenmor::detail::Vote> votes;
    for (int32_t index = 0; U_SUCCESS(status) && index < count; ++index) {
        const char* name = ucsdet_getName(matches[index], &status);
        const int32_t confidence = ucsdet_getConfidence(matches[index], &status);
        if (U_SUCCESS(status) && name != nullptr)
            votes.push_back({ name, confidence });
    }
    return votes;
}

std::string IcuAlone(std::string_view bytes)
{
    const std::vector<plenmor::detail::Vote> votes = IcuVotes(bytes);
    return votes.empty() ? std::string() : votes.front().name;
}

std::string UchardetAlone(std::string_view bytes)
{
    const uchardet_t detector = uchardet_new();
    uchardet_handle_data(detector, bytes.data(), bytes.size());
    uchardet_data_end(detector);
    std::string name = uchardet_get_charset(detector);
    uchardet_delete(detector);
    return name;
}

// The teller with ICU's detector's votes instead of uchardet's.
std::string OursWithIcu(std::string_view bytes)
{
    if (plenmor::KindOfText(bytes) != plenmor::TextKind::NotUtf8)
        return plenmor::TellCodePage(bytes).name;
    return plenmor::detail::TellLegacy(bytes, {}, IcuVotes(bytes)).name;
}

bool ReadsAlike(const std::string& told, const Sample& sample)
{
    if (told.empty())
        return false;
    // uchardet's name of windows-949, which ICU does not know: counted under ICU's name.
    const std::string converter = told == "UHC" ? "windows-949" : told;
    const std::optional<std::u16string> byTold = Decode(converter, sample.bytes);
    return byTold && byTold == Decode(sample.codePage, sample.bytes);
}

struct Method {
    const char* name;
    std::function<std::string(const Sample&)> tell;
    double seconds = 0;
};

struct Tally {
    int right = 0;
    int total = 0;
    void Add(bool isRight)
    {
        right += isRight ? 1 : 0;
        ++total;
    }
    std::string Share() const
    {
        if (total == 0)
            return "-";
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", 100.0 * right / total);
        return text;
    }
};

std::size_t BandOf(std::size_t size)
{
    for (std::size_t index = 0; index < kBands.size(); ++index) {
        if (size >= kBands[index].first && size <= kBands[index].last)
            return index;
    }
    return kBands.size() - 1;
}

void WriteSamples(const std::vector<Sample>& samples, const fs::path& folder)
{
    fs::create_directories(folder);
    for (const Sample& sample : samples) {
        const fs::path path = folder
            / (sample.language + "-" + sample.codePage + "-" + std::to_string(sample.size) + "-"
                + std::to_string(sample.start) + ".txt");
        std::ofstream(path, std::ios::binary) << sample.bytes;
    }
}

// Each sample of kLeastJoinedSize bytes or more added to a document in each of these code pages:
// the add must ask about (and the joiner warn about) every sample that the document's code page
// reads as other text than the sample's own code page does, and none that it reads alike.
constexpr std::array<const char*, 7> kDocumentCodePages { "GBK", "Big5", "Shift_JIS", "EUC-KR",
    "windows-1251", "windows-1252", "UTF-8" };
constexpr std::size_t kLeastJoinedSize = 200;

void ReportJoins(const std::vector<Sample>& samples, bool listWrong)
{
    std::printf("\njoins of the samples of %zu bytes or more into a document in each code page:\n"
                "%-13s %8s %8s %8s %8s\n",
        kLeastJoinedSize, "document", "other", "missed", "alike", "asked");
    for (const char* document : kDocumentCodePages) {
        int other = 0;
        int missed = 0;
        int alike = 0;
        int wronglyAsked = 0;
        for (const Sample& sample : samples) {
            if (sample.bytes.size() < kLeastJoinedSize)
                continue;
            const std::optional<std::u16string> asDocument = Decode(document, sample.bytes);
            const bool readsAlike = asDocument && asDocument == Decode(sample.codePage, sample.bytes);
            const bool asked = plenmor::CodePageReadingBetter(sample.bytes, document).has_value();
            (readsAlike ? alike : other) += 1;
            const bool wrong = readsAlike == asked;
            (readsAlike ? wronglyAsked : missed) += wrong ? 1 : 0;
            if (wrong && listWrong)
                std::printf("join: %s %s %zu bytes from character %zu into %s: %s\n",
                    sample.language.c_str(), sample.codePage.c_str(), sample.bytes.size(),
                    sample.start, document, asked ? "asked" : "not asked");
        }
        std::printf("%-13s %8d %8d %8d %8d\n", document, other, missed, alike, wronglyAsked);
    }
}

} // namespace

int main(int argc, char** argv)
{
    fs::path corpus = PLENMOR_CORPUS_DIR;
    std::optional<fs::path> writeTo;
    bool listWrong = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--corpus" && index + 1 < argc)
            corpus = argv[++index];
        else if (argument == "--write" && index + 1 < argc)
            writeTo = argv[++index];
        else if (argument == "--wrong")
            listWrong = true;
        else
            Fail("usage: plenmor-teller-bench [--corpus FOLDER] [--write FOLDER] [--wrong]");
    }
    const std::vector<Sample> samples = MakeCorpus(corpus);
    if (writeTo)
        WriteSamples(samples, *writeTo);

    std::vector<Method> methods {
        { "ICU", [](const Sample& sample) { return IcuAlone(sample.bytes); } },
        { "uchardet", [](const Sample& sample) { return UchardetAlone(sample.bytes); } },
        { "ours", [](const Sample& sample) { return plenmor::TellCodePage(sample.bytes).name; } },
        { "ours+ICU", [](const Sample& sample) { return OursWithIcu(sample.bytes); } },
        { "ours+lang",
            [](const Sample& sample) {
                return plenmor::TellCodePage(sample.bytes, sample.language).name;
            } },
    };
    // tallies[codePage][band][method]; the rows in the corpus's order.
    std::vector<std::string> rows;
    std::map<std::string, std::array<std::vector<Tally>, kBands.size()>> tallies;
    std::vector<Tally> overall(methods.size());
    int largeWrong = 0;
    for (const Sample& sample : samples) {
        if (!tallies.contains(sample.codePage)) {
            rows.push_back(sample.codePage);
            for (auto& band : tallies[sample.codePage])
                band.resize(methods.size());
        }
        for (std::size_t which = 0; which < methods.size(); ++which) {
            const auto start = Clock::now();
            const std::string told = methods[which].tell(sample);
            methods[which].seconds += std::chrono::duration<double>(Clock::now() - start).count();
            const bool right = ReadsAlike(told, sample);
            tallies[sample.codePage][BandOf(sample.size)][which].Add(right);
            overall[which].Add(right);
            if (which == 2 && !right && sample.size >= 1000)
                ++largeWrong;
            if (which == 2 && !right && listWrong)
                std::printf("wrong: %s %s %zu bytes from character %zu: told %s\n",
                    sample.language.c_str(), sample.codePage.c_str(), sample.bytes.size(),
                    sample.start, told.c_str());
        }
    }

    std::printf("%zu samples; per cell the share told right (%%) by", samples.size());
    for (const Method& method : methods)
        std::printf(" %s", method.name);
    std::printf("\n%-13s", "code page");
    for (const Band& band : kBands)
        std::printf(" | %-29s", band.name);
    std::printf("\n");
    for (const std::string& row : rows) {
        std::printf("%-13s", row.c_str());
        for (const auto& band : tallies[row]) {
            std::string cell;
            for (const Tally& tally : band)
                cell.append(cell.empty() ? "" : " ").append(tally.Share());
            std::printf(" | %-29s", cell.c_str());
        }
        std::printf("\n");
    }
    std::printf("\noverall:");
    for (std::size_t which = 0; which < methods.size(); ++which)
        std::printf("  %s %s %% (%d/%d, %.0f us a sample)", methods[which].name,
            overall[which].Share().c_str(), overall[which].right, overall[which].total,
            1e6 * methods[which].seconds / static_cast<double>(samples.size()));
    std::printf("\nours wrong on samples of 1 KB or more: %d\n", largeWrong);
    ReportJoins(samples, listWrong);
    return 0;
}
