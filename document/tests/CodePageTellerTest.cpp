// Tests of the code page teller: the ASCII and UTF-8 rule, legacy code pages told from small real
// texts (short lines and close pairs among them), the preferred language, files and pieces.
#include "document/codepages/CodePageTeller.h"
#include "document/base/CodePage.h"
#include "document/codepages/CodePageConverter.h"
#include "document/tests/TestSupport.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace plenmor {

void PrintTo(const ToldCodePage& told, std::ostream* out) { *out << told.name; }

namespace {

    // The UTF-8 text in the code page; fails the test where the code page cannot hold it.
    std::string Encode(std::string_view utf8, const char* codePage)
    {
        UErrorCode status = U_ZERO_ERROR;
        const IcuConverter source = OpenIcuConverter("UTF-8");
        const IcuConverter target = OpenIcuConverter(codePage);
        ucnv_setFromUCallBack(
            target.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        std::string bytes(utf8.size() * 2 + 8, '\0');
        char* out = bytes.data();
        const char* in = utf8.data();
        ucnv_convertEx(target.get(), source.get(), &out, bytes.data() + bytes.size(), &in,
            utf8.data() + utf8.size(), nullptr, nullptr, nullptr, nullptr, true, true, &status);
        if (U_FAILURE(status))
            throw std::runtime_error(std::string(codePage) + " cannot hold the text");
        bytes.resize(static_cast<std::size_t>(out - bytes.data()));
        return bytes;
    }

    // Real texts of a few hundred bytes, written for these tests.
    constexpr std::string_view kChinese
        = "周末的早上，我和妹妹一起去公园散步。公园里的人很多，有的在跑步，有的在打太极拳，"
          "还有几位老人坐在长椅上聊天。湖边的柳树已经发出了新芽，几只小鸟在树枝上叫个不停。"
          "妹妹说，春天真的来了，我们下个星期再来这里放风筝吧。";
    constexpr std::string_view kTraditional
        = "週末的早上，我和妹妹一起去公園散步。公園裡的人很多，有的在跑步，有的在打太極拳，"
          "還有幾位老人坐在長椅上聊天。湖邊的柳樹已經發出了新芽，幾隻小鳥在樹枝上叫個不停。"
          "妹妹說，春天真的來了，我們下個星期再來這裡放風箏吧。";
    constexpr std::string_view kJapanese
        = "週末の朝、妹と一緒に近くの公園へ散歩に行きました。公園にはたくさんの人がいて、"
          "走っている人もいれば、ベンチに座って話をしているお年寄りもいました。池のそばの"
          "桜はもう咲き始めていて、妹は来週またお弁当を持って来ようと言いました。";
    constexpr std::string_view kKorean
        = "주말 아침에 나는 동생과 함께 공원으로 산책을 갔다. 공원에는 사람들이 많았는데, "
          "달리기를 하는 사람도 있고 벤치에 앉아 이야기를 나누는 어르신들도 있었다. 호숫가의 "
          "나무에는 벌써 새싹이 돋아 있었고, 동생은 다음 주에 다시 와서 연을 날리자고 했다.";
    constexpr std::string_view kRussian
        = "В субботу утром мы с сестрой пошли гулять в парк. Людей было много: одни бегали, "
          "другие играли в шахматы, а несколько стариков сидели на скамейке и о чём-то спорили. "
          "На деревьях у пруда уже появились первые листья, и сестра сказала, что весна наконец "
          "пришла.";
    constexpr std::string_view kFrench
        = "Samedi matin, ma sœur et moi sommes allées nous promener au parc. Il y avait "
          "beaucoup de monde : certains couraient, d’autres jouaient aux échecs, et quelques "
          "personnes âgées bavardaient sur un banc. Près de l’étang, les arbres avaient déjà des "
          "bourgeons, et ma sœur a dit que le printemps était enfin arrivé.";
    constexpr std::string_view kGerman
        = "Am Samstagmorgen sind meine Schwester und ich in den Park gegangen. Der Eintritt "
          "zum kleinen Gewächshaus kostet jetzt 2 €, für Kinder die Hälfte. Am Teich blühten "
          "schon die ersten Blumen, und meine Schwester meinte, dass der Frühling endlich da "
          "sei. Nächste Woche wollen wir wiederkommen.";
    constexpr std::string_view kCzech
        = "V sobotu ráno jsme se sestrou šly na procházku do parku. Bylo tam hodně lidí: "
          "někteří běhali, jiní hráli šachy a několik starších pánů sedělo na lavičce a o něčem "
          "se přelo. Stromy u rybníka už měly první lístky a sestra řekla, že jaro konečně "
          "přišlo.";
    constexpr std::string_view kPolish
        = "W sobotę rano poszłyśmy z siostrą na spacer do parku. Było tam dużo ludzi: jedni "
          "biegali, inni grali w szachy, a kilku starszych panów siedziało na ławce i o czymś "
          "się spierało. Drzewa nad stawem miały już pierwsze liście, a siostra powiedziała, że "
          "wiosna wreszcie przyszła.";
    constexpr std::string_view kGreek
        = "Το Σάββατο το πρωί πήγαμε με την αδελφή μου βόλτα στο πάρκο. Είχε πολύ κόσμο: "
          "άλλοι έτρεχαν, άλλοι έπαιζαν σκάκι και μερικοί ηλικιωμένοι κάθονταν σε ένα παγκάκι "
          "και συζητούσαν. Τα δέντρα δίπλα στη λίμνη είχαν ήδη τα πρώτα φύλλα.";
    constexpr std::string_view kTurkish
        = "Cumartesi sabahı kız kardeşimle birlikte parka yürüyüşe gittik. Parkta çok insan "
          "vardı: kimisi koşuyor, kimisi satranç oynuyor, birkaç yaşlı adam da bankta oturmuş "
          "sohbet ediyordu. Gölün kenarındaki ağaçlarda ilk yapraklar çıkmıştı.";

    struct TellCase {
        const char* what;
        std::string_view text; // UTF-8
        const char* encodedIn;
        const char* told;
        const char* preferredLanguage = "";
    };

    void PrintTo(const TellCase& item, std::ostream* out) { *out << item.what; }

    class TellLegacy : public ::testing::TestWithParam<TellCase> { };

    TEST_P(TellLegacy, TellsTheCodePageTheTextIsIn)
    {
        const TellCase& item = GetParam();
        const ToldCodePage told
            = TellCodePage(Encode(item.text, item.encodedIn), item.preferredLanguage);
        EXPECT_EQ(told, (ToldCodePage { ToldCodePage::Kind::Legacy, item.told }));
    }

    INSTANTIATE_TEST_SUITE_P(Paragraphs, TellLegacy,
        ::testing::Values(TellCase { "Chinese in GBK", kChinese, "GBK", "GBK" },
            TellCase { "traditional Chinese in Big5", kTraditional, "Big5", "Big5" },
            TellCase { "Japanese in Shift_JIS", kJapanese, "Shift_JIS", "Shift_JIS" },
            TellCase { "Japanese in EUC-JP", kJapanese, "EUC-JP", "EUC-JP" },
            TellCase { "Korean in EUC-KR", kKorean, "EUC-KR", "EUC-KR" },
            TellCase { "Russian in windows-1251", kRussian, "windows-1251", "windows-1251" },
            TellCase { "Russian in KOI8-R", kRussian, "KOI8-R", "KOI8-R" },
            TellCase { "Russian in ISO-8859-5", kRussian, "ISO-8859-5", "ISO-8859-5" },
            TellCase { "Russian in IBM866", kRussian, "IBM866", "IBM866" },
            TellCase { "French in windows-1252", kFrench, "windows-1252", "windows-1252" },
            TellCase {
                "German with a euro sign in ISO-8859-15", kGerman, "ISO-8859-15", "ISO-8859-15" },
            TellCase { "Czech in windows-1250", kCzech, "windows-1250", "windows-1250" },
            TellCase { "Polish in ISO-8859-2", kPolish, "ISO-8859-2", "ISO-8859-2" },
            TellCase { "Greek in windows-1253", kGreek, "windows-1253", "windows-1253" },
            TellCase { "Turkish in windows-1254", kTurkish, "windows-1254", "windows-1254" }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    // A text in one of two code pages that detectors confuse, told as the one it is in.
    INSTANTIATE_TEST_SUITE_P(ClosePairs, TellLegacy,
        ::testing::Values(TellCase { "simplified Chinese in Big5's rival GBK", kChinese, "GBK",
                              "GBK", "zh_TW.UTF-8" },
            TellCase { "traditional Chinese in GBK's rival Big5", kTraditional, "Big5", "Big5",
                "zh_CN.UTF-8" },
            TellCase { "French in windows-1252, not windows-1250", kFrench, "windows-1252",
                "windows-1252", "cs_CZ.UTF-8" },
            TellCase { "Czech in windows-1250, not windows-1252", kCzech, "windows-1250",
                "windows-1250", "fr_FR.UTF-8" },
            TellCase { "Russian in KOI8-R, not windows-1251", kRussian, "KOI8-R", "KOI8-R",
                "ru_RU.UTF-8" },
            TellCase { "Korean in EUC-KR, not GBK", kKorean, "EUC-KR", "EUC-KR", "zh_CN.UTF-8" },
            TellCase { "Korean with a syllable EUC-KR lacks in windows-949",
                "똠방각하는 오래된 소설의 제목이다", "windows-949", "windows-949" }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    // Short texts, where a detector alone often names an 8-bit code page for CJK text.
    INSTANTIATE_TEST_SUITE_P(ShortTexts, TellLegacy,
        ::testing::Values(TellCase { "two characters in GBK", "中文", "GBK", "GBK" },
            TellCase {
                "a title line in GBK", "第一章 老街上的茶馆和开了三十年的王师傅", "GBK", "GBK" },
            TellCase { "a short line in Big5", "我們學校後面有一座小山", "Big5", "Big5" },
            TellCase { "a title line in Shift_JIS", "第一話 小さな駅と古い待合室のストーブ",
                "Shift_JIS", "Shift_JIS" },
            TellCase {
                "a title line in EUC-KR", "제1장 할머니의 부엌과 대나무 숲", "EUC-KR", "EUC-KR" },
            TellCase { "a title line in windows-1251", "Глава первая. Дом у реки", "windows-1251",
                "windows-1251" },
            TellCase { "a title line in KOI8-R", "Глава первая. Дом у реки", "KOI8-R", "KOI8-R" },
            TellCase { "a title line in windows-1252", "Chapitre premier : le marché",
                "windows-1252", "windows-1252" },
            TellCase { "a Polish line whose l-stroke and the letter after it read as Big5",
                "Rano wszyscy długo spali w namiocie", "windows-1250", "windows-1250" },
            // Words of one letter are no language's common words: "i", "o" and "w" would make
            // this Polish line English or Italian, and its "ż" a windows-1252 letter.
            TellCase { "a Polish line of one-letter words", "już i o i i w w o", "windows-1250",
                "windows-1250" },
            TellCase { "a four-byte character in GB18030", "生僻字𠀀的读音", "GB18030", "GB18030" },
            TellCase { "Korean names a line each in EUC-KR",
                "콩고 공화국\n인디아나\n중앙아프리카 CFA 프랑\n니아스어\n아촐리어", "EUC-KR",
                "EUC-KR" }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    // Text that fits several code pages about equally is told as the preferred language's.
    INSTANTIATE_TEST_SUITE_P(PreferredLanguage, TellLegacy,
        ::testing::Values(TellCase { "Hangul without spaces under ko", "한국어", "EUC-KR", "EUC-KR",
                              "ko_KR.UTF-8" },
            TellCase { "the same bytes under zh_CN", "한국어", "EUC-KR", "GBK", "zh_CN.UTF-8" },
            TellCase { "windows-1252 text under tr, which reads it alike", "Müller à Zürich",
                "windows-1252", "windows-1254", "tr" },
            TellCase { "windows-1252 text under de", "Müller à Zürich", "windows-1252",
                "windows-1252", "de_DE.UTF-8" }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    // The text a code page reads the bytes as; none where it cannot read them all.
    std::optional<std::u16string> Decode(std::string_view bytes, const std::string& codePage)
    {
        UErrorCode status = U_ZERO_ERROR;
        const IcuConverter converter = OpenIcuConverter(codePage);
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

    // A text with Romanian's "ș" and "ț" in the forms with a cedilla, "ş" and "ţ", which stood in
    // for them where a code page lacked them: the same letters.
    std::optional<std::u16string> RomanianLettersAlike(std::optional<std::u16string> text)
    {
        if (text) {
            for (char16_t& unit : *text) {
                switch (unit) {
                case u'ș':
                    unit = u'ş';
                    break;
                case u'ț':
                    unit = u'ţ';
                    break;
                case u'Ș':
                    unit = u'Ş';
                    break;
                case u'Ț':
                    unit = u'Ţ';
                    break;
                default:
                    break;
                }
            }
        }
        return text;
    }

    // A sentence of one language in a code page it is written in: it must be told as a code page
    // that reads it as the same text (where two read it alike, either is right), whatever the
    // letters that tell close code pages apart.
    class TellLanguage : public ::testing::TestWithParam<TellCase> { };

    TEST_P(TellLanguage, TellsACodePageThatReadsTheSentenceAsItIs)
    {
        const TellCase& item = GetParam();
        const std::string bytes = Encode(item.text, item.encodedIn);
        const ToldCodePage told = TellCodePage(bytes);
        ASSERT_EQ(told.kind, ToldCodePage::Kind::Legacy) << told.name;
        EXPECT_EQ(RomanianLettersAlike(Decode(bytes, told.name)),
            RomanianLettersAlike(Decode(bytes, item.encodedIn)))
            << "told " << told.name << ", written in " << item.encodedIn;
    }

    INSTANTIATE_TEST_SUITE_P(Sentences, TellLanguage,
        ::testing::Values(
            TellCase { "Ukrainian in KOI8-U, by its і ї є ґ",
                "Її батько ґрунтовно ремонтував ґанок, а ми їли вишні й співали пісні про "
                "Київ.",
                "KOI8-U", "KOI8-U" },
            TellCase { "Ukrainian in windows-1251",
                "Її батько ґрунтовно ремонтував ґанок, а ми їли вишні й співали пісні.",
                "windows-1251", "windows-1251" },
            TellCase { "Belarusian in windows-1251, by its ў",
                "Учора ўвечары мы доўга шпацыравалі па старым горадзе і гаварылі пра ўсё.",
                "windows-1251", "windows-1251" },
            TellCase { "Bulgarian in windows-1251",
                "Вчера вечерта дълго се разхождахме из стария град и си говорихме за всичко.",
                "windows-1251", "windows-1251" },
            TellCase { "Lithuanian in windows-1257, by its š ž",
                "Šiandien žiemos rytas buvo šaltas, todėl vaikai žaidė namuose ir gėrė arbatą.",
                "windows-1257", "windows-1257" },
            TellCase { "Latvian in ISO-8859-13",
                "Šodien ziemas rīts bija auksts, tāpēc bērni spēlējās mājās un dzēra tēju.",
                "ISO-8859-13", "ISO-8859-13" },
            TellCase { "Latvian in ISO-8859-4",
                "Šodien ziemas rīts bija auksts, tāpēc bērni spēlējās mājās un dzēra tēju.",
                "ISO-8859-4", "ISO-8859-4" },
            TellCase { "Estonian in windows-1257",
                "Täna hommikul oli väga külm, seepärast jõid lapsed kuuma teed ja šokolaadi.",
                "windows-1257", "windows-1257" },
            TellCase { "Hungarian in ISO-8859-2, by its ő ű",
                "Tegnap délután a gyerekek a kertben játszottak, és hosszú levelet írtak a "
                "nagyszüleiknek, hogy mikor jönnek legközelebb.",
                "ISO-8859-2", "ISO-8859-2" },
            TellCase { "Slovak in windows-1250",
                "Včera popoludní sa deti hrali v záhrade a písali dlhý list starým rodičom.",
                "windows-1250", "windows-1250" },
            TellCase { "Croatian in windows-1250",
                "Jučer poslijepodne djeca su se igrala u vrtu i pisala dugo pismo baki i djedu.",
                "windows-1250", "windows-1250" },
            // Romanian's "ș" and "ț" have the bytes of windows-1250's and ISO-8859-2's "ş" and
            // "ţ", which stood in for them: the same letters either way. The quotation marks
            // tell the code pages apart where a text has them.
            TellCase { "Romanian in windows-1250",
                "Ieri după-amiază copiii s-au jucat în grădină şi au scris o scrisoare lungă "
                "bunicilor, întrebându-i când vin în vizită.",
                "windows-1250", "windows-1250" },
            TellCase { "Romanian in windows-1250, by its quotation marks",
                "Bunica a spus „vino repede”, iar copiii au alergat prin grădină şi "
                "s-au aşezat la masă.",
                "windows-1250", "windows-1250" },
            TellCase { "Romanian in ISO-8859-16, by its ș ț",
                "Ieri după-amiază copiii s-au jucat în grădină și au scris o scrisoare lungă "
                "bunicilor, întrebându-i când vin în vizită la țară.",
                "ISO-8859-16", "ISO-8859-16" },
            TellCase { "Romanian in ISO-8859-16, by its quotation marks",
                "Bunica a spus „vino repede”, iar copiii au alergat prin grădină și "
                "s-au așezat la masă.",
                "ISO-8859-16", "ISO-8859-16" },
            TellCase { "Italian in windows-1252, not a Central European page",
                "Perché è già tardi, la città è più tranquilla e si può passeggiare.",
                "windows-1252", "windows-1252" },
            TellCase { "Portuguese in windows-1252",
                "Ontem à tarde as crianças brincaram no jardim e escreveram uma carta aos avós.",
                "windows-1252", "windows-1252" },
            TellCase { "Spanish in ISO-8859-1",
                "Ayer por la tarde los niños jugaron en el jardín y escribieron una carta.",
                "ISO-8859-1", "ISO-8859-1" },
            TellCase { "French in windows-1252 with a euro sign and an oe ligature",
                "Le cœur de la ville coûte cher : un café à 3 € et un œuf à 2 €.", "windows-1252",
                "windows-1252" },
            TellCase { "French in ISO-8859-15 with a euro sign and an oe ligature",
                "Le cœur de la ville coûte cher : un café à 3 € et un œuf à 2 €.", "ISO-8859-15",
                "ISO-8859-15" },
            TellCase { "Icelandic in ISO-8859-1, by its ð þ",
                "Í gær fórum við í þjóðgarðinn og sáum þar fallega fossa og há fjöll.",
                "ISO-8859-1", "ISO-8859-1" },
            TellCase { "Turkish in ISO-8859-9",
                "Dün öğleden sonra çocuklar bahçede oynadı ve büyükannelerine uzun bir mektup "
                "yazdı.",
                "ISO-8859-9", "ISO-8859-9" },
            TellCase { "Greek in ISO-8859-7",
                "Χθες το απόγευμα τα παιδιά έπαιξαν στον κήπο και έγραψαν ένα γράμμα.",
                "ISO-8859-7", "ISO-8859-7" },
            TellCase { "Hebrew in windows-1255",
                "אתמול אחר הצהריים הילדים שיחקו בגינה וכתבו מכתב ארוך לסבא ולסבתא.", "windows-1255",
                "windows-1255" },
            TellCase { "Arabic in windows-1256",
                "لعب الأطفال أمس في الحديقة وكتبوا رسالة طويلة إلى جدهم وجدتهم.", "windows-1256",
                "windows-1256" },
            // Short messages, as programs' translations are: a letter or two tells the page.
            TellCase { "a short Lithuanian message in windows-1257", "Nepavyko išsaugoti žymės: %s",
                "windows-1257", "windows-1257" },
            TellCase { "a short Latvian message in windows-1257", "Saglabāt šo dokumentu?",
                "windows-1257", "windows-1257" },
            TellCase { "a short Estonian message in ISO-8859-4", "Faili %s ei õnnestunud avada",
                "ISO-8859-4", "ISO-8859-4" },
            TellCase { "a short Italian message in windows-1252",
                "Impossibile aprire il file perché è già in uso", "windows-1252", "windows-1252" },
            TellCase { "a short Portuguese message in windows-1252",
                "Não foi possível gravar o ficheiro %s", "windows-1252", "windows-1252" },
            TellCase { "a short Ukrainian message in KOI8-U",
                "Не вдалося зберегти зміни у файлі %s", "KOI8-U", "KOI8-U" },
            TellCase { "a short Czech message in ISO-8859-2", "Soubor %s nelze uložit",
                "ISO-8859-2", "ISO-8859-2" },
            TellCase { "Thai in windows-874", "เมื่อวานนี้เด็กๆ เล่นในสวนและเขียนจดหมายยาวถึงคุณปู่คุณย่า",
                "windows-874", "windows-874" }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

    // An alphabet in UTF-8 reads in GBK as common characters from a few rows, which Chinese text
    // never is: lines of Ukrainian letters (ажгдйезуґмлобп) with a broken byte, so that they are
    // not valid UTF-8, tell no code page surely, and a window under a UTF-8 locale does not take
    // GBK from them.
    TEST(TellLegacy, AnAlphabetInUtf8IsNotToldDoubleByteSurely)
    {
        const std::string line = "\xD0\xB0\xD0\xB6\xD0\xB3\xD0\xB4\xD0\xB9\xD0\xB5\xD0\xB7"
                                 "\xD1\x83\xD2\x91\xD0\xBC\xD0\xBB\xD0\xBE\xD0\xB1\xD0\xBF\r\n";
        CodePageTelling telling;
        telling.Take(testing::Repeated(line, 16) + "\xFF\r\n");
        const std::optional<ToldCodePage> told = telling.ToldSurely("zh_CN.UTF-8");
        EXPECT_EQ(told, std::nullopt) << told->name;
    }

    TEST(TellLegacy, TellsATextWithABrokenByteAsTheCodePageOfTheRest)
    {
        std::string bytes = Encode(kChinese, "GBK");
        bytes[bytes.size() / 2] = '\xFF';
        // GB18030 reads every GBK text as GBK does.
        const std::string told = TellCodePage(bytes).name;
        EXPECT_TRUE(told == "GBK" || told == "GB18030") << told;
    }

    TEST(TellLegacy, TellsOnlyNamesTheCodePagesKnow)
    {
        for (const std::string_view name : TellableCodePages()) {
            EXPECT_NO_THROW(CodePage::FromName(name)) << name;
            EXPECT_NE(OpenIcuConverter(name), nullptr) << name;
        }
    }

    struct KindCase {
        const char* what;
        std::string bytes;
        ToldCodePage told;
    };

    void PrintTo(const KindCase& item, std::ostream* out) { *out << item.what; }

    const ToldCodePage kAscii { ToldCodePage::Kind::Ascii, "ASCII" };
    const ToldCodePage kUtf8 { ToldCodePage::Kind::Utf8, "UTF-8" };
    const ToldCodePage kGbk { ToldCodePage::Kind::Legacy, "GBK" };
    const ToldCodePage kNotUtf8 { ToldCodePage::Kind::Legacy, "" };

    class TellKind : public ::testing::TestWithParam<KindCase> { };

    // The name of a legacy code page is not looked at where the case gives none.
    void ExpectTold(const ToldCodePage& told, const ToldCodePage& expected)
    {
        if (expected.kind == ToldCodePage::Kind::Legacy && expected.name.empty())
            EXPECT_EQ(told.kind, expected.kind) << told.name;
        else
            EXPECT_EQ(told, expected);
    }

    TEST_P(TellKind, TellsAsciiAndUtf8ByTheirRule)
    {
        ExpectTold(TellCodePage(GetParam().bytes), GetParam().told);
    }

    // The whole text counts for UTF-8, up to its first NUL; the sample for a legacy code page
    // keeps some ASCII before the first byte above 0x7F, however far in it lies.
    TEST_P(TellKind, TellsTheSameGivenAPieceAtATime)
    {
        CodePageTelling telling;
        for (std::size_t at = 0; at < GetParam().bytes.size(); at += 4093) {
            if (!telling.Take(std::string_view(GetParam().bytes).substr(at, 4093)))
                break;
        }
        ExpectTold(telling.Told(), GetParam().told);
    }

    const std::string kGbkChinese = Encode(kChinese, "GBK");
    const std::string kUtf8Chinese(kChinese);
    const std::string kLongAscii(70000, 'a');

    INSTANTIATE_TEST_SUITE_P(Kinds, TellKind,
        ::testing::Values(KindCase { "empty", "", kAscii },
            KindCase { "plain ASCII", "plain text\r\n", kAscii },
            KindCase { "UTF-8 Chinese", kUtf8Chinese, kUtf8 },
            KindCase { "a four-byte UTF-8 character", "\xF0\x9F\x98\x80", kUtf8 },
            KindCase { "a UTF-8 sequence cut at the end", kUtf8Chinese.substr(0, 4), kNotUtf8 },
            KindCase { "an overlong UTF-8 form", "a\xC0\xAF", kNotUtf8 },
            KindCase { "a UTF-8 surrogate", "a\xED\xA0\x80", kNotUtf8 },
            KindCase { "a UTF-8 form above U+10FFFF", "a\xF4\x90\x80\x80", kNotUtf8 },
            KindCase { "GBK after a NUL", "ascii" + std::string(1, '\0') + kGbkChinese, kAscii },
            KindCase { "GBK after UTF-8 and a NUL",
                kUtf8Chinese + std::string(1, '\0') + kGbkChinese, kUtf8 },
            KindCase { "GBK after 70000 ASCII bytes", kLongAscii + kGbkChinese, kGbk },
            KindCase { "GBK after 70000 UTF-8 bytes",
                kUtf8Chinese.substr(0, 3) + kLongAscii + kGbkChinese, kGbk },
            KindCase { "UTF-8 after 70000 ASCII bytes", kLongAscii + kUtf8Chinese, kUtf8 },
            // Valid UTF-8 is no proof for a short text: short GBK titles that UTF-8 reads as
            // implausible text ("目录" as "Ŀ¼", "注" as a lone Hebrew letter) are GBK, while real
            // UTF-8 text of any length stays UTF-8.
            KindCase { "GBK title mulu, valid UTF-8", "\xC4\xBF\xC2\xBC", kGbk },
            KindCase { "GBK title zhu, valid UTF-8", "\xD7\xA2", kGbk },
            KindCase { "GBK title mulu on its own line", "\xC4\xBF\xC2\xBC\r\n", kGbk },
            KindCase { "GBK title qianyan", "\xC7\xB0\xD1\xD4", kGbk },
            KindCase { "GBK title xiezi", "\xD0\xA8\xD7\xD3", kGbk },
            KindCase { "GBK title weisheng", "\xCE\xB2\xC9\xF9", kGbk },
            KindCase { "short UTF-8 French", "caf\xC3\xA9", kUtf8 },
            KindCase { "short UTF-8 Russian", "\xD0\x94\xD0\xB0", kUtf8 },
            KindCase { "short UTF-8 Chinese", "\xE4\xB8\xAD", kUtf8 },
            KindCase { "short UTF-8 Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D", kUtf8 },
            KindCase { "short UTF-8 Japanese with a long vowel mark",
                "\xE3\x82\xB3\xE3\x83\xBC\xE3\x83\x92\xE3\x83\xBC", kUtf8 },
            // A UTF-8 mark says what follows is UTF-8, as the join's checks take it.
            KindCase { "a UTF-8 mark before ASCII", "\xEF\xBB\xBFhello", kUtf8 },
            KindCase { "a UTF-8 mark before GBK", "\xEF\xBB\xBF" + kGbkChinese, kNotUtf8 },
            // The text after the mark is told, not the mark read as letters.
            KindCase { "GBK words after a UTF-8 mark", "\xEF\xBB\xBF\xD6\xD0\xCE\xC4", kGbk },
            // An alphabet in UTF-8 has a lead byte or two for all its letters, which GBK reads
            // as common characters of a few rows: fourteen different ones from three rows are
            // Ukrainian letters (ажгдйезуґмлобп), not Chinese.
            KindCase { "a Ukrainian line in UTF-8",
                "\xD0\xB0\xD0\xB6\xD0\xB3\xD0\xB4\xD0\xB9\xD0\xB5\xD0\xB7\xD1\x83\xD2\x91"
                "\xD0\xBC\xD0\xBB\xD0\xBE\xD0\xB1\xD0\xBF",
                kUtf8 }),
        [](const auto& info) { return testing::CaseName(info.param.what); });

} // namespace
} // namespace plenmor
