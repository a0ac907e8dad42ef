// The choice of a document's code page: the locale's legacy code page, how files, typed text and
// the user choose, and the code pages offered.
#include "document/choice/CodePageChoice.h"
#include "TestSupport.h"

#include "document/codepages/CodePageConverter.h"
#include "document/codepages/ShownText.h"
#include "document/codepages/TextKind.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace plenmor {
namespace {

    using namespace std::string_literals;
    using testing::CaseName;

    // A locale name as a test name: "" is none.
    std::string LocaleCaseName(std::string_view locale)
    {
        return locale.empty() ? "no_locale" : CaseName(locale);
    }

    // The lead bytes of a code page as "81-FE" or "81-9F,E0-FC"; "" for none.
    std::string LeadBytesOf(const CodePage& codePage)
    {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        const auto hex = [](unsigned char byte) {
            return std::string { kDigits[byte >> 4], kDigits[byte & 0xF] };
        };
        std::string shown;
        for (int index = 0; index < codePage.LeadRangeCount(); ++index) {
            if (index > 0)
                shown += ',';
            shown
                += hex(codePage.LeadRange(index).first) + '-' + hex(codePage.LeadRange(index).last);
        }
        return shown;
    }

    // UTF-8 text in another code page, by the project's converter.
    std::string InCodePage(std::string_view codePage, std::string_view utf8)
    {
        CodePageConverter converter("UTF-8", codePage);
        std::string converted;
        converter.Append(utf8, true, converted);
        if (converter.Counts() != ConversionCounts {})
            throw std::logic_error("a sample the code page cannot hold");
        return converted;
    }

    // The names of the code pages, joined by ','.
    std::string NamesOf(const std::vector<CodePage>& codePages)
    {
        std::string names;
        for (const CodePage& codePage : codePages)
            names += (names.empty() ? "" : ",") + codePage.Name();
        return names;
    }

    // Real encoded texts.
    const std::string kUtf8Chinese = "\xE4\xB8\xAD\xE6\x96\x87"; // 中文
    const std::string kGbkChinese = "\xD6\xD0\xCE\xC4"; // 中文
    const std::string kBig5Chinese = "\xA4\xA4\xA4\xE5"; // 中文
    const std::string kShiftJisJapan = "\x93\xFA\x96\x7B"; // 日本
    const std::string kCp1251Russian = "\xCF\xF0\xE8\xE2\xE5\xF2"; // Привет
    // Valid in neither UTF-8 (0x80 starts no sequence) nor GBK (0x80 leads none, 0xFF is no byte).
    const std::string kNeither = "\x80\xFF\x41";
    // Sentences long enough to tell by: what users' files hold.
    const std::string kBig5Paragraph
        = InCodePage("Big5", "今天天氣很好，我們一起去公園散步，看看花開了沒有。");
    const std::string kShiftJisParagraph
        = InCodePage("Shift_JIS", "今日はとても良い天気なので、公園へ散歩に行きましょう。");
    const std::string kEucKrParagraph
        = InCodePage("EUC-KR", "오늘은 날씨가 아주 좋아서 공원에 산책하러 갑니다.");
    const std::string kCp1252German
        = InCodePage("windows-1252", "Grüße aus München, schöne Straße!");

    // As the program starts: the locale's character set and its name as the C library gives them.

    struct InstalledLocaleCase {
        std::string locale;
        std::string codePage;
        bool open;
    };

    void PrintTo(const InstalledLocaleCase& row, std::ostream* stream) { *stream << row.locale; }

    const InstalledLocaleCase kInstalledLocaleCases[] = {
        { "zh_CN.UTF-8", "GB18030", true },
        { "zh_TW.UTF-8", "Big5", true },
        { "ja_JP.UTF-8", "Shift_JIS", true },
        { "zh_CN.GBK", "GBK", false },
        { "C.UTF-8", "UTF-8", true },
    };

    class InstalledLocale : public ::testing::TestWithParam<InstalledLocaleCase> { };

    TEST_P(InstalledLocale, GivesTheChoice)
    {
        const std::string previous = std::setlocale(LC_CTYPE, nullptr);
        if (std::setlocale(LC_CTYPE, GetParam().locale.c_str()) == nullptr)
            GTEST_SKIP() << "the locale is not installed (scripts/install-deps.sh generates it)";
        const CodePage localeCodePage = CodePage::FromLocale();
        const std::string localeName = std::setlocale(LC_CTYPE, nullptr);
        std::setlocale(LC_CTYPE, previous.c_str());

        const CodePageChoice choice = CodePageChoice::ForLocale(localeCodePage, localeName);
        EXPECT_EQ(choice.Current().Name(), GetParam().codePage);
        EXPECT_EQ(choice.IsOpen(), GetParam().open);
    }

    INSTANTIATE_TEST_SUITE_P(CodePageChoice, InstalledLocale,
        ::testing::ValuesIn(kInstalledLocaleCases),
        [](const ::testing::TestParamInfo<InstalledLocaleCase>& info) {
            return LocaleCaseName(info.param.locale);
        });

    // The legacy code page of a language, its lead bytes, and that it reads as that language's
    // Windows does.

    struct LegacyCase {
        std::string locale;
        std::string codePage; // empty: none
        std::string leadBytes;
        std::string sample; // bytes of the code page
        std::u16string text; // what they read as
    };

    void PrintTo(const LegacyCase& row, std::ostream* stream) { *stream << row.locale; }

    const LegacyCase kLegacyCases[] = {
        { "zh_CN.UTF-8", "GBK", "81-FE", "\xD6\xD0\xCE\xC4", u"中文" },
        { "zh_SG.UTF-8", "GBK", "81-FE", "\xD6\xD0\xCE\xC4", u"中文" },
        { "zh_TW.UTF-8", "Big5", "81-FE", "\xA4\xA4\xA4\xE5", u"中文" },
        { "zh_HK.UTF-8", "Big5", "81-FE", "\xA4\xA4\xA4\xE5", u"中文" },
        { "zh_TW", "Big5", "81-FE", "\xA4\xA4\xA4\xE5", u"中文" },
        { "zh", "GBK", "81-FE", "\xD6\xD0\xCE\xC4", u"中文" },
        // Windows' Shift_JIS: its wave dash, and the NEC and IBM extensions.
        { "ja_JP.UTF-8", "Shift_JIS", "81-9F,E0-FC", "\x93\xFA\x96\x7B\x81\x60\x87\x40\xFA\x40",
            u"日本～①ⅰ" },
        // The Unified Hangul Code: 0x81 0x41 is beyond EUC-KR.
        { "ko_KR.UTF-8", "windows-949", "81-FE", "\xB0\xA1\x81\x41", u"가갂" },
        { "th_TH.UTF-8", "windows-874", "", "\xA1\x80", u"ก€" },
        { "cs_CZ.UTF-8", "windows-1250", "", "\x8A", u"Š" },
        { "pl_PL.UTF-8", "windows-1250", "", "\xA5", u"Ą" },
        { "hu_HU.UTF-8", "windows-1250", "", "\xF5", u"ő" },
        { "ru_RU.UTF-8", "windows-1251", "", "\xCF\xF0\xE8\xE2\xE5\xF2", u"Привет" },
        { "uk_UA.UTF-8", "windows-1251", "", "\xB2", u"І" },
        { "de_DE.UTF-8", "windows-1252", "", "\xE4\x80", u"ä€" },
        { "en_US.UTF-8", "windows-1252", "", "\x93", u"“" },
        { "el_GR.UTF-8", "windows-1253", "", "\xC1", u"Α" },
        { "tr_TR.UTF-8", "windows-1254", "", "\xD0", u"Ğ" },
        { "he_IL.UTF-8", "windows-1255", "", "\xF9", u"ש" },
        { "ar_EG.UTF-8", "windows-1256", "", "\xC7", u"ا" },
        { "lt_LT.UTF-8", "windows-1257", "", "\xC0", u"Ą" },
        { "vi_VN.UTF-8", "windows-1258", "", "\xC3", u"Ă" },
        { "hi_IN.UTF-8", "", "", "", u"" },
        { "C.UTF-8", "", "", "", u"" },
        { "POSIX", "", "", "", u"" },
        { "", "", "", "", u"" },
    };

    class Legacy : public ::testing::TestWithParam<LegacyCase> { };

    TEST_P(Legacy, CodePageOfTheLanguageReadsAsItsWindowsDoes)
    {
        const std::optional<CodePage> legacy = CodePageChoice::LegacyCodePageOf(GetParam().locale);
        EXPECT_EQ(legacy ? legacy->Name() : "", GetParam().codePage);
        if (!legacy)
            return;
        EXPECT_EQ(LeadBytesOf(*legacy), GetParam().leadBytes);
        EXPECT_EQ(ShownText(*legacy).Decode(GetParam().sample), GetParam().text);
    }

    INSTANTIATE_TEST_SUITE_P(CodePageChoice, Legacy, ::testing::ValuesIn(kLegacyCases),
        [](const ::testing::TestParamInfo<LegacyCase>& info) {
            return LocaleCaseName(info.param.locale);
        });

    // What a user of each language gets: the code page their language's Windows writes 8-bit text
    // in. Every language the program knows is here, so that a wrong code page for any of them
    // fails a case.

    struct LocaleCase {
        std::string locale;
        std::string codePage; // empty: none, UTF-8 alone
    };

    void PrintTo(const LocaleCase& row, std::ostream* stream) { *stream << row.locale; }

    std::vector<LocaleCase> EveryLocaleCases()
    {
        const struct {
            const char* codePage;
            std::initializer_list<const char*> locales;
        } table[] = {
            { "GBK", { "zh_CN.UTF-8", "zh_SG.UTF-8", "zh.UTF-8", "zh" } },
            { "Big5", { "zh_TW.UTF-8", "zh_HK.UTF-8", "zh_MO.UTF-8", "zh_TW", "zh_HK.UTF-8@x" } },
            { "Shift_JIS", { "ja_JP.UTF-8", "ja" } },
            { "windows-949", { "ko_KR.UTF-8" } },
            { "windows-874", { "th_TH.UTF-8" } },
            { "windows-1250",
                { "cs_CZ.UTF-8", "pl_PL.UTF-8", "hu_HU.UTF-8", "sk_SK.UTF-8", "sl_SI.UTF-8",
                    "hr_HR.UTF-8", "bs_BA.UTF-8", "ro_RO.UTF-8", "sq_AL.UTF-8" } },
            { "windows-1251",
                { "ru_RU.UTF-8", "uk_UA.UTF-8", "be_BY.UTF-8", "bg_BG.UTF-8", "mk_MK.UTF-8",
                    "sr_RS.UTF-8", "kk_KZ.UTF-8", "ky_KG.UTF-8", "mn_MN.UTF-8", "tg_TJ.UTF-8",
                    "tt_RU.UTF-8" } },
            { "windows-1252",
                { "af_ZA.UTF-8", "br_FR.UTF-8", "ca_ES.UTF-8", "cy_GB.UTF-8", "da_DK.UTF-8",
                    "de_DE.UTF-8", "de_AT.UTF-8", "en_US.UTF-8", "en_GB.UTF-8", "es_ES.UTF-8",
                    "es_MX.UTF-8", "eu_ES.UTF-8", "fi_FI.UTF-8", "fo_FO.UTF-8", "fr_FR.UTF-8",
                    "fr_CA.UTF-8", "fy_NL.UTF-8", "ga_IE.UTF-8", "gd_GB.UTF-8", "gl_ES.UTF-8",
                    "id_ID.UTF-8", "is_IS.UTF-8", "it_IT.UTF-8", "lb_LU.UTF-8", "ms_MY.UTF-8",
                    "nb_NO.UTF-8", "nl_NL.UTF-8", "nn_NO.UTF-8", "no_NO.UTF-8", "oc_FR.UTF-8",
                    "pt_PT.UTF-8", "pt_BR.UTF-8", "sv_SE.UTF-8", "sw_KE.UTF-8", "tl_PH.UTF-8" } },
            { "windows-1253", { "el_GR.UTF-8" } },
            { "windows-1254", { "tr_TR.UTF-8", "az_AZ.UTF-8" } },
            { "windows-1255", { "he_IL.UTF-8", "yi_US.UTF-8" } },
            { "windows-1256", { "ar_EG.UTF-8", "ar_SA.UTF-8", "fa_IR.UTF-8", "ur_PK.UTF-8" } },
            { "windows-1257", { "lt_LT.UTF-8", "lv_LV.UTF-8", "et_EE.UTF-8" } },
            { "windows-1258", { "vi_VN.UTF-8" } },
            { "", { "hi_IN.UTF-8", "ka_GE.UTF-8", "hy_AM.UTF-8", "C.UTF-8", "C", "POSIX", "" } },
        };
        std::vector<LocaleCase> cases;
        for (const auto& [codePage, locales] : table) {
            for (const char* locale : locales)
                cases.push_back({ locale, codePage });
        }
        return cases;
    }

    class EveryLocale : public ::testing::TestWithParam<LocaleCase> { };

    TEST_P(EveryLocale, GetsItsWindowsCodePage)
    {
        const std::optional<CodePage> legacy = CodePageChoice::LegacyCodePageOf(GetParam().locale);
        EXPECT_EQ(legacy ? legacy->Name() : "", GetParam().codePage);
        // The choice a UTF-8 desktop of that locale starts with: a Chinese document that would be
        // GBK is GB18030; every UTF-8 desktop leaves it to the files.
        const CodePageChoice choice
            = CodePageChoice::ForLocale(CodePage::FromName("UTF-8"), GetParam().locale);
        const std::string start = GetParam().codePage == "GBK" ? "GB18030"
            : GetParam().codePage.empty()                      ? "UTF-8"
                                                               : GetParam().codePage;
        EXPECT_EQ(choice.Current().Name(), start);
        EXPECT_TRUE(choice.IsOpen());
    }

    INSTANTIATE_TEST_SUITE_P(CodePageChoice, EveryLocale, ::testing::ValuesIn(EveryLocaleCases()),
        [](const ::testing::TestParamInfo<LocaleCase>& info) {
            return LocaleCaseName(info.param.locale);
        });

    // A file that cannot be read leaves the choice as it was.

    struct UnreadableCase {
        std::string name; // of the case
        std::string file; // in the scratch folder; empty: no name at all
    };

    void PrintTo(const UnreadableCase& row, std::ostream* stream) { *stream << row.name; }

    const UnreadableCase kUnreadableCases[] = {
        { "missing", "missing.txt" },
        { "a folder", "folder.txt" },
        { "a FIFO, which is not waited on", "fifo.txt" },
        { "no name", "" },
    };

    class Unreadable : public ::testing::TestWithParam<UnreadableCase> { };

    TEST_P(Unreadable, FileLeavesTheChoiceOpen)
    {
        const testing::ScratchFolder folder;
        ASSERT_EQ(::mkdir(folder.PathOf("folder.txt").c_str(), 0700), 0);
        ASSERT_EQ(::mkfifo(folder.PathOf("fifo.txt").c_str(), 0600), 0);
        const std::string path
            = GetParam().file.empty() ? std::string() : folder.PathOf(GetParam().file);

        CodePageChoice choice
            = CodePageChoice::ForLocale(CodePage::FromName("UTF-8"), "zh_CN.UTF-8");
        EXPECT_FALSE(choice.NoteFile(path));
        EXPECT_TRUE(choice.IsOpen());
        EXPECT_EQ(choice.Current().Name(), "GB18030");
    }

    INSTANTIATE_TEST_SUITE_P(CodePageChoice, Unreadable, ::testing::ValuesIn(kUnreadableCases),
        [](const ::testing::TestParamInfo<UnreadableCase>& info) {
            return CaseName(info.param.name);
        });

    // How files and the user choose, step by step. Each step gives whether the text reads
    // otherwise now: '1' or '0', '-' for a step that gives nothing.

    struct Step {
        enum class Kind {
            File, // a file of these bytes is added; gives whether Current() changed
            User, // the user chooses the code page of this name
            Reopen, // the document was cleared; gives nothing
        };
        Kind kind;
        std::string text;
    };

    Step File(std::string bytes) { return { Step::Kind::File, std::move(bytes) }; }
    Step User(std::string name) { return { Step::Kind::User, std::move(name) }; }
    const Step kReopen { Step::Kind::Reopen, {} };
    const Step kGbk = File(kGbkChinese);
    const Step kUtf8 = File(kUtf8Chinese);
    const Step kAscii = File("plain\r\ntext\r\n");

    struct StepsCase {
        std::string name;
        std::string locale;
        std::string localeCodePage;
        std::vector<Step> steps;
        std::string given; // what each step gives
        std::string codePage; // at the end
        bool open;
        bool fixedByUser;
    };

    void PrintTo(const StepsCase& row, std::ostream* stream) { *stream << row.name; }

    const StepsCase kStepsCases[] = {
        // The first telling file decides.
        { "nothing added yet", "zh_CN.UTF-8", "UTF-8", {}, "", "GB18030", true, false },
        { "empty file", "zh_CN.UTF-8", "UTF-8", { File("") }, "0", "GB18030", true, false },
        { "ASCII", "zh_CN.UTF-8", "UTF-8", { kAscii }, "0", "GB18030", true, false },
        { "UTF-8", "zh_CN.UTF-8", "UTF-8", { kUtf8 }, "1", "UTF-8", false, false },
        { "GBK", "zh_CN.UTF-8", "UTF-8", { kGbk }, "0", "GB18030", false, false },
        { "Big5", "zh_TW.UTF-8", "UTF-8", { File(kBig5Chinese) }, "0", "Big5", false, false },
        { "Shift_JIS", "ja_JP.UTF-8", "UTF-8", { File(kShiftJisJapan) }, "0", "Shift_JIS", false,
            false },
        { "Russian 1251", "ru_RU.UTF-8", "UTF-8", { File(kCp1251Russian) }, "0", "windows-1251",
            false, false },
        { "Russian UTF-8", "ru_RU.UTF-8", "UTF-8", { File("Привет") }, "1", "UTF-8", false, false },
        // Bytes that are neither UTF-8 nor GBK, and too few to tell any code page, decide nothing.
        { "valid in neither", "zh_CN.UTF-8", "UTF-8", { File(kNeither) }, "0", "GB18030", true,
            false },
        { "valid in neither, then GBK", "zh_CN.UTF-8", "UTF-8", { File(kNeither), kGbk }, "00",
            "GB18030", false, false },
        // A short GBK title is valid UTF-8 too ("目录" as "Ŀ¼"), but no plausible UTF-8 text.
        { "a GBK title that is valid UTF-8", "en_US.UTF-8", "UTF-8", { File("\xC4\xBF\xC2\xBC") },
            "1", "GB18030", false, false },
        { "UTF-8, NUL, then GBK", "zh_CN.UTF-8", "UTF-8",
            { File(kUtf8Chinese + '\0' + kGbkChinese) }, "1", "UTF-8", false, false },
        { "ASCII, NUL, then GBK", "zh_CN.UTF-8", "UTF-8", { File("a"s + '\0' + kGbkChinese) }, "0",
            "GB18030", true, false },
        // What follows the NUL is never loaded, however far on it lies: the next file decides.
        { "ASCII, NUL, GBK past the first piece, then UTF-8", "zh_CN.UTF-8", "UTF-8",
            { File("a"s + '\0' + std::string(70000, 'a') + kGbkChinese), kUtf8 }, "01", "UTF-8",
            false, false },

        // Appending never changes a decided choice; ASCII leaves it to the next file.
        { "GBK, then UTF-8", "zh_CN.UTF-8", "UTF-8", { kGbk, kUtf8 }, "00", "GB18030", false,
            false },
        { "UTF-8, then GBK", "zh_CN.UTF-8", "UTF-8", { kUtf8, kGbk }, "10", "UTF-8", false, false },
        { "ASCII, then UTF-8", "zh_CN.UTF-8", "UTF-8", { kAscii, kUtf8 }, "01", "UTF-8", false,
            false },

        // Locales with one code page only.
        { "GBK locale", "zh_CN.GBK", "GBK", { kUtf8, kAscii }, "00", "GBK", false, false },
        // The desktop's language is no fence: a GBK text is told as such under any UTF-8 locale.
        { "language without a legacy code page", "hi_IN.UTF-8", "UTF-8", { kGbk }, "1", "GB18030",
            false, false },
        { "C.UTF-8", "C.UTF-8", "UTF-8", { kGbk }, "1", "GB18030", false, false },
        { "GBK under en_US.UTF-8", "en_US.UTF-8", "UTF-8", { kAscii, kGbk }, "01", "GB18030", false,
            false },
        { "Big5 under en_US.UTF-8", "en_US.UTF-8", "UTF-8", { File(kBig5Paragraph) }, "1", "Big5",
            false, false },
        { "Big5 under zh_CN.UTF-8", "zh_CN.UTF-8", "UTF-8", { File(kBig5Paragraph) }, "1", "Big5",
            false, false },
        { "Shift_JIS under de_DE.UTF-8", "de_DE.UTF-8", "UTF-8", { File(kShiftJisParagraph) }, "1",
            "Shift_JIS", false, false },
        { "EUC-KR under C.UTF-8", "C.UTF-8", "UTF-8", { File(kEucKrParagraph) }, "1", "EUC-KR",
            false, false },
        { "windows-1252 under de_DE.UTF-8 stays", "de_DE.UTF-8", "UTF-8", { File(kCp1252German) },
            "0", "windows-1252", false, false },

        // Clearing reopens what files chose, not what the user chose.
        { "UTF-8, cleared", "zh_CN.UTF-8", "UTF-8", { kUtf8, kReopen }, "1-", "GB18030", true,
            false },
        { "UTF-8, cleared, GBK", "zh_CN.UTF-8", "UTF-8", { kUtf8, kReopen, kGbk }, "1-0", "GB18030",
            false, false },
        { "GBK, cleared, UTF-8", "zh_CN.UTF-8", "UTF-8", { kGbk, kReopen, kUtf8 }, "0-1", "UTF-8",
            false, false },
        { "GBK locale, cleared", "zh_CN.GBK", "GBK", { kReopen }, "-", "GBK", false, false },

        // The user's choice: never overridden, kept through clearing.
        { "user, then UTF-8", "zh_CN.UTF-8", "UTF-8", { User("Big5"), kUtf8 }, "10", "Big5", false,
            true },
        { "UTF-8, user, cleared, GBK", "zh_CN.UTF-8", "UTF-8",
            { kUtf8, User("windows-1252"), kReopen, kGbk }, "11-0", "windows-1252", false, true },
        { "user chooses the current one under another name", "zh_CN.UTF-8", "UTF-8",
            { User("cp936"), kUtf8 }, "10", "cp936", false, true },
        { "user in a GBK locale", "zh_CN.GBK", "GBK", { User("UTF-8"), kReopen }, "1-", "UTF-8",
            false, true },
    };

    // The two ways a file's bytes reach the choice.
    enum class Noting { ByBytes, ByFileName };

    class Steps : public ::testing::TestWithParam<std::tuple<StepsCase, Noting>> {
    protected:
        bool Note(CodePageChoice& choice, const std::string& bytes) const
        {
            if (std::get<Noting>(GetParam()) == Noting::ByBytes)
                return choice.NoteFileBytes(bytes);
            const std::string path = folder.PathOf("added.txt");
            testing::WriteFile(path, bytes);
            return choice.NoteFile(path);
        }

        testing::ScratchFolder folder;
    };

    TEST_P(Steps, GiveTheChoice)
    {
        const StepsCase& row = std::get<StepsCase>(GetParam());
        CodePageChoice choice
            = CodePageChoice::ForLocale(CodePage::FromName(row.localeCodePage), row.locale);
        std::string gave;
        for (const Step& step : row.steps) {
            switch (step.kind) {
            case Step::Kind::File:
                gave += Note(choice, step.text) ? '1' : '0';
                break;
            case Step::Kind::User:
                gave += choice.ChooseByUser(CodePage::FromName(step.text)) ? '1' : '0';
                break;
            case Step::Kind::Reopen:
                choice.Reopen();
                gave += '-';
                break;
            }
        }
        EXPECT_EQ(gave, row.given);
        EXPECT_EQ(choice.Current().Name(), row.codePage);
        EXPECT_EQ(choice.IsOpen(), row.open);
        EXPECT_EQ(choice.IsFixedByUser(), row.fixedByUser);
    }

    INSTANTIATE_TEST_SUITE_P(CodePageChoice, Steps,
        ::testing::Combine(::testing::ValuesIn(kStepsCases),
            ::testing::Values(Noting::ByBytes, Noting::ByFileName)),
        [](const ::testing::TestParamInfo<std::tuple<StepsCase, Noting>>& info) {
            return CaseName(std::get<StepsCase>(info.param).name)
                + (std::get<Noting>(info.param) == Noting::ByBytes ? "_by_bytes" : "_by_file_name");
        });

    // The code pages offered: each once, whatever names they go by, the current one among them.

    struct OfferCase {
        std::string name;
        std::string locale;
        std::string localeCodePage;
        std::string chosen; // empty: none
        std::string codePages;
    };

    void PrintTo(const OfferCase& row, std::ostream* stream) { *stream << row.name; }

    // The common code pages, then the others the teller can name.
    const std::string kCommon = "UTF-8,GBK,GB18030,Big5,Shift_JIS,windows-949,EUC-KR,windows-1252,"
                                "EUC-JP,ISO-8859-1,ISO-8859-15,windows-1250,ISO-8859-2,"
                                "windows-1251,KOI8-R,KOI8-U,ISO-8859-5,IBM866,windows-1253,"
                                "ISO-8859-7,windows-1254,ISO-8859-9,windows-1257,ISO-8859-13,"
                                "ISO-8859-4,windows-1255,ISO-8859-8,windows-1256,ISO-8859-6,"
                                "windows-874,windows-1258,ISO-8859-16";

    const OfferCase kOfferCases[] = {
        { "Chinese", "zh_CN.UTF-8", "UTF-8", "", kCommon },
        { "Japanese", "ja_JP.UTF-8", "UTF-8", "", kCommon },
        { "Russian", "ru_RU.UTF-8", "UTF-8", "", kCommon },
        // TIS-620 reads bytes as windows-874 does: offered once.
        { "Thai locale's own code page", "th_TH.TIS-620", "TIS-620", "", kCommon },
        { "an alias chosen", "zh_CN.UTF-8", "UTF-8", "cp936", kCommon },
        { "another chosen", "ru_RU.UTF-8", "UTF-8", "ISO-8859-5", kCommon },
        { "one the teller never names chosen", "ru_RU.UTF-8", "UTF-8", "ISO-8859-10",
            kCommon + ",ISO-8859-10" },
    };

    class Offer : public ::testing::TestWithParam<OfferCase> { };

    TEST_P(Offer, NamesEachCodePageOnce)
    {
        CodePageChoice choice = CodePageChoice::ForLocale(
            CodePage::FromName(GetParam().localeCodePage), GetParam().locale);
        if (!GetParam().chosen.empty())
            choice.ChooseByUser(CodePage::FromName(GetParam().chosen));
        EXPECT_EQ(NamesOf(choice.CommonCodePages()), GetParam().codePages);
    }

    INSTANTIATE_TEST_SUITE_P(CodePageChoice, Offer, ::testing::ValuesIn(kOfferCases),
        [](const ::testing::TestParamInfo<OfferCase>& info) { return CaseName(info.param.name); });

    // The code page a file's text was told in stays on offer after the user chose another, so
    // that the user can go back to it.
    TEST(CodePageChoice, ToldCodePageStaysOnOffer)
    {
        CodePageChoice choice
            = CodePageChoice::ForLocale(CodePage::FromName("UTF-8"), "zh_CN.UTF-8");
        const std::string russian
            = InCodePage("KOI8-R", "Сегодня хорошая погода, и мы идём гулять в парк.");
        EXPECT_TRUE(choice.NoteFileBytes(russian));
        EXPECT_EQ(choice.Current().Name(), "KOI8-R");
        choice.ChooseByUser(CodePage::FromName("UTF-8"));
        EXPECT_EQ(NamesOf(choice.CommonCodePages()), kCommon);
    }

    // Text the user enters: it decides an open choice; while only such text settled the choice,
    // text its code page cannot hold moves the document to UTF-8 and the text is written anew;
    // once a file, the user or the locale settled it, such text is refused. Each step is "h" (text
    // the current code page holds), "u" (text it does not), "f" (a file added), "w" (a file of
    // windows-1252 text noted, then added), "c" (the user chooses windows-1252) or "0" (the
    // document cleared).
    struct EnteredCase {
        const char* name;
        const char* locale;
        const char* localeCodePage;
        const char* steps;
        const char* effects; // per "h" or "u": K(ept), S(hown anew), R(eencode), X (refused)
        const char* codePage; // at the end
    };

    const EnteredCase kEnteredCases[] = {
        { "held text decides, then UTF-8 written anew", "en_US.UTF-8", "UTF-8", "hu", "KR",
            "UTF-8" },
        { "unheld text at once: UTF-8", "en_US.UTF-8", "UTF-8", "uh", "SK", "UTF-8" },
        { "typed, then a file: refused", "en_US.UTF-8", "UTF-8", "hfu", "KX", "windows-1252" },
        { "a thin file, then typed: refused", "en_US.UTF-8", "UTF-8", "fhu", "KX", "windows-1252" },
        { "a telling file: refused", "en_US.UTF-8", "UTF-8", "wu", "X", "windows-1252" },
        { "chosen by hand: refused", "en_US.UTF-8", "UTF-8", "cu", "X", "windows-1252" },
        { "cleared: typed text decides again", "en_US.UTF-8", "UTF-8", "wu0hu", "XKR", "UTF-8" },
        { "the locale's code page: refused", "zh_CN.GBK", "GBK", "hu", "KX", "GBK" },
    };

    TEST(CodePageChoice, EnteredTextNeverBecomesQuestionMarks)
    {
        for (const EnteredCase& entered : kEnteredCases) {
            CodePageChoice choice = CodePageChoice::ForLocale(
                CodePage::FromName(entered.localeCodePage), entered.locale);
            std::string effects;
            for (const char* step = entered.steps; *step != '\0'; ++step) {
                switch (*step) {
                case 'h':
                case 'u':
                    effects += "KSRX"[static_cast<int>(choice.NoteEnteredText(*step == 'h'))];
                    break;
                case 'f':
                    choice.NoteFileAdded();
                    break;
                case 'w':
                    choice.NoteFileBytes(kCp1252German);
                    choice.NoteFileAdded();
                    break;
                case 'c':
                    choice.ChooseByUser(CodePage::FromName("windows-1252"));
                    break;
                case '0':
                    choice.Reopen();
                    break;
                }
            }
            EXPECT_EQ(effects, entered.effects) << entered.name;
            EXPECT_EQ(choice.Current().Name(), entered.codePage) << entered.name;
        }
    }

} // namespace
} // namespace plenmor
