// Measures the code page teller on the corpus beside ICU's charset detector and uchardet alone:
// the share of samples each tells right, per code page and size band, all in one run. Also the
// teller with ICU's detector in place of uchardet, and the teller told the text's language.
//
// Usage: plenmor-teller-bench [--corpus FOLDER] [--smallest BYTES] [--write FOLDER] [--wrong]
//   --corpus    the corpus (default: document/tests/corpus of the source tree; bench/teller.sh
//               also writes one from the translations and manual pages installed)
//   --smallest  the size of the smallest samples (default 40)
//   --write     also writes every sample there as a file, for timing plenmor-join --detect
//   --wrong     lists the samples the teller tells wrong, with both readings of each
//
// Samples are cut from each text of the corpus, encoded in each code page it is found in and in
// UTF-8: for each of a range of sizes from the smallest to 16 KB, starting at paragraphs (the
// first lines are titles; at most kMostStarts of them, spread evenly over the text, so that texts
// of thousands of short lines stay cheap), ending on a character boundary; a sample longer than
// its text goes on from the text's start again. Samples of ASCII alone are left out, and so are
// code pages ICU has no converter for (named on standard error). A code page told is
// right when it reads the sample as the same text as the true one does (GB18030 for GBK text,
// ISO-8859-1 for windows-1252 text without bytes 0x80-0x9F). Then joins: whether adding each
// sample to a document in one of seven code pages asks about it exactly where the document's code
// page reads it as other text. Last, the targets, each with PASS or MISS; the exit status is 1
// when one is missed.
#include "document/codepages/CodePageConverter.h"
#include "document/codepages/CodePageTeller.h"

#include <uchardet/uchardet.h>
#include <unicode/ucnv.h>
#include <unicode/ucsdet.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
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
// Smaller ones from at most this many.
constexpr std::size_t kMostStarts = 64;
// The size whose samples the teller's processor time is measured on.
constexpr std::size_t kTimedSize = 4000;

// The sizes cut: the smallest asked for, then those of kSizes at least half again as large.
std::vector<std::size_t> SampleSizes(std::size_t smallest)
{
    std::vector<std::size_t> sizes { smallest };
    for (const std::size_t size : kSizes) {
        if (2 * size >= 3 * smallest)
            sizes.push_back(size);
    }
    return sizes;
}

struct Band {
    const char* name;
    std::size_t first;
    std::size_t last;
};
// The first band starts at the smallest size.
constexpr std::array<Band, 5> kBands { { { "-99", 0, 99 }, { "100-299", 100, 299 },
    { "300-999", 300, 999 }, { "1K-4K", 1000, 3999 }, { "4K-16K", 4000, 16000 } } };

// The program's converters: ICU's, and those it brings along where ICU lacks a code page.
using Converter = plenmor::IcuConverter;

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
    const Converter converter = plenmor::OpenIcuConverter(codePage);
    if (!converter)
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
    const Converter converter = plenmor::OpenIcuConverter(codePage);
    if (!converter)
        Fail("no converter for " + codePage);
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

bool IcuHasConverter(const std::string& codePage)
{
    return plenmor::OpenIcuConverter(codePage) != nullptr;
}

struct Sample {
    std::string language;
    std::string codePage;
    std::size_t size; // the size asked for; the sample may be a few bytes shorter
    std::size_t start;
    std::string bytes;
};

std::vector<Sample> CutSamples(const std::string& language, const std::string& codePage,
    const std::vector<std::string>& characters, const std::vector<std::size_t>& starts,
    const std::vector<std::size_t>& sizes)
{
    std::vector<Sample> samples;
    for (const std::size_t size : sizes) {
        const std::size_t startCount
            = std::min(size >= 1000 ? kLargeSampleStarts : kMostStarts, starts.size());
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

std::vector<Sample> MakeCorpus(const fs::path& folder, const std::vector<std::size_t>& sizes)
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
            if (!IcuHasConverter(name)) {
                std::fprintf(stderr,
                    "plenmor-teller-bench: ICU has no converter %s: %s is not "
                    "measured in it\n",
                    name.c_str(), fileName.c_str());
                continue;
            }
            std::vector<Sample> more
                = CutSamples(language, name, EncodeEach(name, *text), starts, sizes);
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

// A text with Romanian's "ș" and "ț" in the forms with a cedilla, "ş" and "ţ", which stood in for
// them in the code pages that lacked them: the same letters. Their bytes are the same in
// windows-1250, ISO-8859-2 and ISO-8859-16, so Romanian text in any of them may be told as any
// other that reads its other letters alike.
std::optional<std::u16string> RomanianLettersAlike(std::optional<std::u16string> text)
{
    if (text) {
        for (char16_t& unit : *text) {
            if (unit == u'ș')
                unit = u'ş';
            else if (unit == u'ț')
                unit = u'ţ';
            else if (unit == u'Ș')
                unit = u'Ş';
            else if (unit == u'Ț')
                unit = u'Ţ';
        }
    }
    return text;
}

// Whether two code pages read the bytes as the same text.
bool SameText(const std::string& one, const std::string& other, std::string_view bytes)
{
    const std::optional<std::u16string> first = RomanianLettersAlike(Decode(one, bytes));
    return first && first == RomanianLettersAlike(Decode(other, bytes));
}

bool ReadsAlike(const std::string& told, const Sample& sample)
{
    if (told.empty())
        return false;
    // uchardet's name of windows-949, which ICU does not know: counted under ICU's name.
    return SameText(told == "UHC" ? "windows-949" : told, sample.codePage, sample.bytes);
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
            const bool readsAlike = SameText(document, sample.codePage, sample.bytes);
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

// The processor time this thread has used: telling's cost without the waits of a shared machine.
double ProcessorSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

std::string ToUtf8(const std::u16string& text)
{
    std::string bytes(text.size() * 3 + 1, '\0');
    UErrorCode status = U_ZERO_ERROR;
    const Converter converter = plenmor::OpenIcuConverter("UTF-8");
    const int32_t length
        = ucnv_fromUChars(converter.get(), bytes.data(), static_cast<int32_t>(bytes.size()),
            text.data(), static_cast<int32_t>(text.size()), &status);
    bytes.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return bytes;
}

// A sample as a code page reads it, quoted on one line: from a little before `from`, the first
// character where the two readings differ, so that the wrong letters show.
std::string Excerpt(const std::string& codePage, const std::string& bytes, std::size_t from)
{
    const std::optional<std::u16string> text = Decode(codePage, bytes);
    if (!text)
        return "(not readable)";
    const std::size_t start = std::min(from > 10 ? from - 10 : 0, text->size());
    std::u16string piece = text->substr(start, 50);
    std::replace_if(
        piece.begin(), piece.end(),
        [](char16_t character) { return character == u'\n' || character == u'\r'; }, u'|');
    std::string quoted(1, '"');
    quoted.append(ToUtf8(piece)).push_back('"');
    return quoted;
}

std::string WrongLine(const Sample& sample, const std::string& told)
{
    const std::optional<std::u16string> truth = Decode(sample.codePage, sample.bytes);
    const std::optional<std::u16string> byTold
        = told.empty() ? std::nullopt : Decode(told == "UHC" ? "windows-949" : told, sample.bytes);
    std::size_t from = 0;
    while (truth && byTold && from < truth->size() && from < byTold->size()
        && (*truth)[from] == (*byTold)[from])
        ++from;
    return sample.language + " " + sample.codePage + " " + std::to_string(sample.bytes.size())
        + " B from character " + std::to_string(sample.start) + ": told "
        + (told.empty() ? "nothing" : told + " " + Excerpt(told, sample.bytes, from)) + ", truth "
        + Excerpt(sample.codePage, sample.bytes, from);
}

// One line of the targets, as bench/run.sh prints them; false when the target is missed.
bool Row(const std::string& measure, const std::string& figure, const std::string& target, bool met)
{
    std::printf("%-46s %8s %9s  %s\n", measure.c_str(), figure.c_str(), target.c_str(),
        met ? "PASS" : "MISS");
    return met;
}

std::string Format(const char* format, double value)
{
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    fs::path corpus = PLENMOR_CORPUS_DIR;
    std::size_t smallest = kSizes.front();
    std::optional<fs::path> writeTo;
    bool listWrong = false;
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--corpus" && index + 1 < argc)
            corpus = argv[++index];
        else if (argument == "--smallest" && index + 1 < argc)
            smallest = std::strtoul(argv[++index], nullptr, 10);
        else if (argument == "--write" && index + 1 < argc)
            writeTo = argv[++index];
        else if (argument == "--wrong")
            listWrong = true;
        else
            smallest = 0;
    }
    if (smallest == 0 || smallest > kSizes.back())
        Fail("usage: plenmor-teller-bench [--corpus FOLDER] [--smallest BYTES] [--write FOLDER] "
             "[--wrong]");
    const std::vector<Sample> samples = MakeCorpus(corpus, SampleSizes(smallest));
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
    constexpr std::size_t kIcu = 0;
    constexpr std::size_t kUchardet = 1;
    constexpr std::size_t kOurs = 2;
    // tallies[codePage][band][method] and byLanguage[language][method]; the rows in the corpus's
    // order.
    std::vector<std::string> rows;
    std::vector<std::string> languages;
    std::map<std::string, std::array<std::vector<Tally>, kBands.size()>> tallies;
    std::map<std::string, std::vector<Tally>> byLanguage;
    std::vector<Tally> overall(methods.size());
    int largeWrong = 0;
    double timedSeconds = 0;
    int timedCount = 0;
    for (const Sample& sample : samples) {
        if (!tallies.contains(sample.codePage)) {
            rows.push_back(sample.codePage);
            for (auto& band : tallies[sample.codePage])
                band.resize(methods.size());
        }
        if (!byLanguage.contains(sample.language)) {
            languages.push_back(sample.language);
            byLanguage[sample.language].resize(methods.size());
        }
        for (std::size_t which = 0; which < methods.size(); ++which) {
            const auto start = Clock::now();
            const double processorStart = ProcessorSeconds();
            const std::string told = methods[which].tell(sample);
            methods[which].seconds += std::chrono::duration<double>(Clock::now() - start).count();
            if (which == kOurs && sample.size == kTimedSize) {
                timedSeconds += ProcessorSeconds() - processorStart;
                ++timedCount;
            }
            const bool right = ReadsAlike(told, sample);
            tallies[sample.codePage][BandOf(sample.size)][which].Add(right);
            byLanguage[sample.language][which].Add(right);
            overall[which].Add(right);
            if (which == kOurs && !right && sample.size >= 1000)
                ++largeWrong;
            if (which == kOurs && !right && listWrong)
                std::printf("wrong: %s\n", WrongLine(sample, told).c_str());
        }
    }

    std::printf("%zu samples; per cell the share told right (%%) by", samples.size());
    for (const Method& method : methods)
        std::printf(" %s", method.name);
    std::printf("\n%-13s", "code page");
    for (const Band& band : kBands) {
        const std::string name
            = (&band == &kBands.front() ? std::to_string(smallest) : "") + band.name;
        std::printf(" | %-29s", name.c_str());
    }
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
    std::printf("\nper language, the share told right (%%):\n%-9s %8s", "language", "samples");
    for (const Method& method : methods)
        std::printf(" %9s", method.name);
    std::printf("\n");
    for (const std::string& language : languages) {
        std::printf("%-9s %8d", language.c_str(), byLanguage[language].front().total);
        for (const Tally& tally : byLanguage[language])
            std::printf(" %9s", tally.Share().c_str());
        std::printf("\n");
    }
    std::printf("\noverall:");
    for (std::size_t which = 0; which < methods.size(); ++which)
        std::printf("  %s %s %% (%d/%d, %.0f us a sample)", methods[which].name,
            overall[which].Share().c_str(), overall[which].right, overall[which].total,
            1e6 * methods[which].seconds / static_cast<double>(samples.size()));
    std::printf("\nours wrong on samples of 1 KB or more: %d\n", largeWrong);
    ReportJoins(samples, listWrong);

    // The targets: right overall, never behind uchardet on a code page, right on every sample
    // of a kilobyte or more, and quick enough to tell every file added.
    std::printf("\n%-46s %8s %9s  %s\n", "measure", "figure", "target", "result");
    bool met = Row("ours right overall (%)", overall[kOurs].Share(), ">= 97",
        overall[kOurs].right >= 0.97 * overall[kOurs].total);
    bool aheadEverywhere = true;
    for (const std::string& row : rows) {
        Tally ours;
        Tally uchardet;
        for (const auto& band : tallies[row]) {
            ours.right += band[kOurs].right;
            ours.total += band[kOurs].total;
            uchardet.right += band[kUchardet].right;
            uchardet.total += band[kUchardet].total;
        }
        if (ours.right < uchardet.right) {
            aheadEverywhere = false;
            met &= Row("ours right on " + row + " (%), >= uchardet", ours.Share(),
                ">= " + uchardet.Share(), false);
        }
    }
    if (aheadEverywhere)
        Row("ours right >= uchardet on every code page", "yes", "yes", true);
    met &= Row(
        "ours wrong on samples of 1 KB or more", std::to_string(largeWrong), "0", largeWrong == 0);
    const double timedMs = timedCount == 0 ? 0 : 1e3 * timedSeconds / timedCount;
    met &= Row(
        "processor time of ours on 4000 B (ms)", Format("%.3f", timedMs), "< 1", timedMs < 1);
    std::printf("(ICU right overall %s %%, uchardet %s %%)\n", overall[kIcu].Share().c_str(),
        overall[kUchardet].Share().c_str());
    return met ? 0 : 1;
}
