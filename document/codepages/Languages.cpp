// The letters and common words of the languages the code page teller knows.
#include "Languages.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>
#include <unordered_map>

namespace plenmor::latin {

namespace {

    // The letters above 0x7F of a language written in the Latin script, in small letters (and the
    // combining tone marks of Vietnamese). A reading in an 8-bit code page whose Latin letters are
    // not those of one of its languages is another code page's text: Lithuanian "šž" in
    // windows-1257 read in windows-1252 as "ðþ", Italian "è" read in windows-1250 as "č" beside
    // Slovak "ŕ". (Romanian's ș and ț are the bytes of ş and ţ in windows-1250 and ISO-8859-2.)
    struct LanguageLetters {
        // Compared whole by Alphabet, so it is a bare language code such as "fr"; a locale name
        // like "fr_FR" would match no entry.
        std::string_view language;
        // Each letter is one UTF-16 unit, so a caller can look up a single char16_t in the view
        // without handling surrogate pairs.
        std::u16string_view letters;
    };

    // Codes that share an alphabet, such as "nb", "nn" and "no", are each written out, because
    // Alphabet matches codes exactly and never falls back from one to a related one.
    constexpr std::array<LanguageLetters, 40> kAlphabets { {
        { "fr", u"àâæçéèêëîïôœùûüÿ" },
        { "de", u"äöüßé" },
        { "es", u"áéíñóúü" },
        { "it", u"àèéìíîòóùú" },
        { "pt", u"áâãàçéêíóôõú" },
        { "nl", u"áéèëïóöü" },
        { "da", u"æøåé" },
        { "sv", u"åäöé" },
        { "nb", u"æøåéèóòô" },
        { "nn", u"æøåéèóòô" },
        { "no", u"æøåéèóòô" },
        { "fi", u"äöåšž" },
        { "is", u"áðéíóúýþæö" },
        { "ca", u"àçéèíïòóúü" },
        { "eu", u"ñü" },
        { "gl", u"áéíñóúü" },
        { "ga", u"áéíóú" },
        { "cy", u"âêîôûŵŷäëïöüàèìòùáéíóú" },
        { "af", u"êëéèîïôöûüáíóú" },
        { "en", u"éèçïñöüàâê" },
        { "et", u"äöõüšž" },
        { "cs", u"áčďéěíňóřšťúůýž" },
        { "pl", u"ąćęłńóśźż" },
        { "hu", u"áéíóöőúüű" },
        { "sk", u"áäčďéíĺľňóôŕšťúýž" },
        { "sl", u"čšžćđ" },
        { "hr", u"čćđšž" },
        { "bs", u"čćđšž" },
        { "ro", u"ăâîșțşţ" },
        { "sq", u"çë" },
        { "lt", u"ąčęėįšųūž" },
        { "lv", u"āčēģīķļņšūžōŗ" },
        { "tr", u"çğıöşüâîû" },
        { "az", u"çğıöşü" },
        { "vi", u"àáâãèéêìíòóôõùúýăđĩũơư\u0300\u0301\u0303\u0309\u0323" },
    } };

    // The most common short words of languages written in the Latin script, as far as they are
    // plain ASCII: they are alike in every code page's reading, and say which language a text is
    // in where a letter or two above 0x7F do not (Italian "il", "di" beside "città", which
    // windows-1257 reads as Lithuanian "cittą").
    struct CommonWords {
        // The same codes as in kAlphabets, but "ga", "cy" and "vi" have letters there and no words
        // here.
        std::string_view language;
        // Written in small letters, because the text's words are made small before they are looked
        // up. The fixed length gives every language the same number of places, so none gathers
        // higher counts just by having a longer list.
        std::array<std::string_view, 16> words;
    };

    // A language's position here is both its bit in the masks of CommonWordLanguages and its index
    // in CommonWordCounts::counts. Both are derived from this table, so entries may be reordered
    // freely.
    constexpr std::array<CommonWords, 32> kCommonWords { {
        { "en",
            { "the", "and", "of", "to", "is", "in", "for", "not", "with", "this", "be", "are",
                "can", "you", "from", "or" } },
        { "fr",
            { "le", "la", "les", "de", "des", "du", "et", "un", "une", "est", "pas", "dans", "pour",
                "sur", "ne", "au" } },
        { "de",
            { "der", "die", "das", "und", "ist", "nicht", "ein", "eine", "mit", "von", "zu", "den",
                "auf", "im", "kann", "wird" } },
        { "es",
            { "el", "la", "los", "las", "de", "del", "que", "en", "un", "una", "no", "para", "por",
                "con", "es", "se" } },
        { "it",
            { "il", "lo", "la", "gli", "le", "di", "del", "della", "che", "un", "una", "non", "per",
                "con", "da", "sono" } },
        { "pt",
            { "os", "as", "de", "do", "da", "dos", "das", "que", "um", "uma", "para", "com", "em",
                "no", "na", "ser" } },
        { "nl",
            { "de", "het", "een", "en", "van", "is", "niet", "op", "te", "met", "voor", "dat",
                "die", "kan", "worden", "wordt" } },
        { "da",
            { "og", "at", "er", "en", "et", "det", "den", "til", "af", "ikke", "med", "for", "kan",
                "som", "har", "eller" } },
        { "sv",
            { "och", "att", "det", "som", "en", "ett", "av", "inte", "med", "kan", "den", "har",
                "till", "eller", "om", "var" } },
        { "nb",
            { "og", "er", "det", "en", "et", "som", "til", "av", "ikke", "med", "for", "kan", "den",
                "har", "eller", "om" } },
        { "nn",
            { "og", "er", "det", "ein", "eit", "som", "til", "av", "ikkje", "med", "for", "kan",
                "den", "har", "eller", "om" } },
        { "no",
            { "og", "er", "det", "en", "et", "som", "til", "av", "ikke", "med", "for", "kan", "den",
                "har", "eller", "om" } },
        { "fi",
            { "ja", "on", "ei", "se", "tai", "kun", "jos", "voi", "ole", "mutta", "tiedosto",
                "ovat", "sen", "kuin", "nyt", "mukaan" } },
        { "ca",
            { "el", "la", "els", "les", "de", "del", "que", "un", "una", "no", "per", "amb", "es",
                "en", "al", "dels" } },
        { "et",
            { "ja", "on", "ei", "see", "et", "kui", "siis", "mis", "ole", "faili", "saa", "oma",
                "ka", "nii", "seda", "kas" } },
        { "cs",
            { "je", "se", "na", "ve", "to", "do", "pro", "ne", "jako", "nebo", "soubor", "jsou",
                "byl", "lze", "nelze", "od" } },
        { "sk",
            { "je", "sa", "na", "vo", "to", "do", "pre", "nie", "ako", "alebo", "subor", "som",
                "bol", "od", "pri", "ho" } },
        { "pl",
            { "na", "nie", "jest", "do", "to", "jak", "lub", "dla", "po", "ze", "od", "plik", "sa",
                "za", "przez", "ten" } },
        { "hu",
            { "az", "nem", "egy", "hogy", "is", "van", "meg", "ez", "csak", "nincs", "fel", "ki",
                "be", "le", "vagy", "mint" } },
        { "sl",
            { "in", "je", "se", "na", "za", "da", "ne", "ki", "so", "ali", "ni", "datoteke",
                "datoteka", "po", "pri", "lahko" } },
        { "hr",
            { "je", "na", "se", "za", "da", "ne", "od", "su", "ili", "nije", "datoteka", "datoteke",
                "po", "iz", "biti", "kao" } },
        { "bs",
            { "je", "na", "se", "za", "da", "ne", "od", "su", "ili", "nije", "datoteka", "datoteke",
                "po", "iz", "biti", "kao" } },
        { "ro",
            { "de", "la", "nu", "un", "cu", "pe", "pentru", "este", "sau", "ca", "mai", "fi", "din",
                "se", "poate", "sunt" } },
        { "sq",
            { "dhe", "nuk", "me", "se", "nga", "ka", "si", "do", "jo", "ky", "kjo", "ose", "jane",
                "mund", "pa", "skedari" } },
        { "lt",
            { "ir", "yra", "kad", "su", "ne", "tai", "bet", "arba", "kaip", "jei", "nepavyko",
                "buvo", "jis", "kas", "nuo", "failo" } },
        { "lv",
            { "un", "ir", "ar", "uz", "par", "vai", "ka", "no", "nav", "lai", "kas", "var", "failu",
                "faila", "tiek", "nevar" } },
        { "tr",
            { "ve", "bir", "bu", "da", "de", "ile", "olarak", "gibi", "daha", "ne", "veya", "dosya",
                "ya", "olan", "kadar", "en" } },
        { "az",
            { "bir", "bu", "da", "ile", "ki", "ya", "fayl", "olan", "kimi", "daha", "ne", "var",
                "yox", "deyil", "olaraq", "her" } },
        { "is",
            { "og", "er", "ekki", "til", "sem", "en", "um", "eru", "var", "hann", "hefur", "eftir",
                "skal", "inn", "upp", "ef" } },
        { "eu",
            { "eta", "da", "ez", "ezin", "du", "bat", "dira", "edo", "izan", "fitxategia", "ere",
                "dago", "baina", "hau", "honen", "zen" } },
        { "gl",
            { "o", "os", "de", "do", "da", "que", "un", "unha", "non", "para", "con", "en", "no",
                "na", "se", "ficheiro" } },
        { "af",
            { "die", "en", "van", "is", "nie", "in", "om", "te", "met", "vir", "op", "kan", "word",
                "dit", "het", "dat" } },
    } };

    // Which languages each common word is one of: bit i for kCommonWords[i].
    const std::unordered_map<std::string_view, std::uint32_t>& CommonWordLanguages()
    {
        // Built once, at the first call, and shared afterwards. The keys are views of the string
        // literals in kCommonWords, which live as long as the program, so the map owns no text.
        static const auto languages = [] {
            std::unordered_map<std::string_view, std::uint32_t> map;
            for (std::size_t index = 0; index < kCommonWords.size(); ++index) {
                // operator[] starts a new word at 0, and each language that has it then sets its
                // own bit. "ikke" is a word of "da" (7), "nb" (9) and "no" (11), so its mask
                // becomes 128 + 512 + 2048 = 2688.
                for (const std::string_view word : kCommonWords[index].words)
                    map[word] |= 1U << index;
            }
            return map;
        }();
        return languages;
    }

    // ASCII only, whatever the locale (an 8-bit locale's isalpha takes its letters above 0x7F).
    bool IsAsciiLetter(char byte) { return (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z'; }

    // Right for ASCII letters only: setting the bit 0x20 turns 'A' into 'a' and leaves 'a' alone,
    // but would also turn '@' into '`'. The constructor passes it nothing but runs that
    // IsAsciiLetter accepted.
    char SmallAscii(char letter) { return static_cast<char>(letter | 0x20); }

    // The cast matters where char is signed: a byte such as 0xE9 is negative there and would
    // compare as less than 0x80.
    bool IsHigh(char byte) { return static_cast<unsigned char>(byte) >= 0x80; }

} // namespace

// The view returned points into static literals, so it stays valid however long the caller keeps
// it. A language written in another script, such as "ru", gives nullopt, which lets the caller
// tell "no alphabet known" from a letter that is not in the alphabet.
std::optional<std::u16string_view> Alphabet(std::string_view language)
{
    for (const LanguageLetters& alphabet : kAlphabets) {
        if (alphabet.language == language)
            return alphabet.letters;
    }
    return std::nullopt;
}

// Counts in one pass over the raw bytes, without decoding them: only runs of ASCII letters are
// looked at, so the result does not depend on which code page the bytes are in.
CommonWordCounts::CommonWordCounts(std::string_view bytes)
{
    // CommonWordLanguages shifts 1U by the language's index, and a shift by 32 or more is
    // undefined for a 32-bit value. The table fills all 32 bits, so one more language needs a
    // wider mask there and in the map's type.
    static_assert(kCommonWords.size() <= 32, "a language is a bit of a 32-bit mask");
    // The loop below only adds to the counts, and a language none of whose words turn up must read
    // as 0 in Of.
    counts.fill(0);
    const auto& languages = CommonWordLanguages();
    std::string word;
    std::size_t index = 0;
    while (index < bytes.size()) {
        if (!IsAsciiLetter(bytes[index])) {
            ++index;
            continue;
        }
        // From here the inner loop takes at least one byte, since bytes[start] is a letter, so the
        // outer loop always moves on, even when the run is then skipped.
        const std::size_t start = index;
        while (index < bytes.size() && IsAsciiLetter(bytes[index]))
            ++index;
        // A run that touches a byte above 0x7F is a piece of a longer word, not a word. In "forêt"
        // the run "for" would otherwise count as English and Danish. The bounds are checked first
        // because a run may begin or end the text.
        const bool besideHigh = (start > 0 && IsHigh(bytes[start - 1]))
            || (index < bytes.size() && IsHigh(bytes[index]));
        // Single letters are passed over too, such as the "t" left of "don't" once the apostrophe
        // has split it. What is skipped here is not added to `words` either.
        if (index - start < 2 || besideHigh)
            continue;
        // Counted before the lookup, so `words` includes words of no known language and the counts
        // can be weighed against all the whole words seen.
        ++words;
        // The one string is reused for each word, which spares an allocation per word once it has
        // grown. A copy is needed because the letters are made small in place and `bytes` is
        // read-only.
        word.assign(bytes.substr(start, index - start));
        std::transform(word.begin(), word.end(), word.begin(), SmallAscii);
        const auto found = languages.find(word);
        if (found == languages.end())
            continue;
        // One occurrence counts for every language that shares the word: "ikke" adds 1 to the
        // counts at 7, 9 and 11 and 0 to the others. The sum over the languages can therefore
        // exceed `words`.
        for (std::size_t which = 0; which < kCommonWords.size(); ++which)
            counts[which] += static_cast<int>((found->second >> which) & 1U);
    }
}

// Gives 0 both for a language whose words were not found and for one that has no word list, such
// as "vi"; the caller cannot tell the two apart from the result.
int CommonWordCounts::Of(std::string_view language) const
{
    for (std::size_t index = 0; index < kCommonWords.size(); ++index) {
        if (kCommonWords[index].language == language)
            return counts[index];
    }
    return 0;
}

} // namespace plenmor::latin

namespace plenmor::cyrillic {

namespace {

    // A letter and how many times it is found in a thousand letters of the language's text,
    // measured on translations of programs and manual pages.
    struct Frequency {
        // 0 in the unused places at the end of a profile, which Cosine takes as the end of the
        // letters.
        char16_t letter;
        int perThousand;
    };
    using Profile = std::array<Frequency, 34>;

    // Each profile has fewer letters than its 34 places, 32 for Russian and 33 for Ukrainian, and
    // the rest are zeros. The letters must come first without a gap, since Cosine stops at the
    // first zero.
    constexpr std::array<Profile, 6> kProfiles { {
        // Russian
        { { { u'о', 98 }, { u'а', 89 }, { u'е', 85 }, { u'и', 74 }, { u'н', 69 }, { u'т', 64 },
            { u'р', 52 }, { u'с', 51 }, { u'л', 42 }, { u'в', 40 }, { u'к', 36 }, { u'п', 32 },
            { u'м', 30 }, { u'д', 30 }, { u'у', 22 }, { u'ы', 21 }, { u'я', 19 }, { u'з', 19 },
            { u'ь', 18 }, { u'й', 16 }, { u'б', 16 }, { u'ч', 13 }, { u'г', 10 }, { u'ж', 9 },
            { u'ф', 9 }, { u'х', 7 }, { u'ю', 7 }, { u'ц', 6 }, { u'ш', 5 }, { u'щ', 4 },
            { u'э', 3 }, { u'ё', 2 } } },
        // Ukrainian
        { { { u'а', 92 }, { u'о', 89 }, { u'н', 77 }, { u'и', 67 }, { u'е', 52 }, { u'т', 52 },
            { u'в', 51 }, { u'і', 51 }, { u'р', 49 }, { u'к', 41 }, { u'с', 38 }, { u'д', 37 },
            { u'м', 37 }, { u'п', 36 }, { u'л', 34 }, { u'у', 32 }, { u'я', 25 }, { u'з', 25 },
            { u'б', 14 }, { u'й', 13 }, { u'ь', 13 }, { u'ч', 12 }, { u'г', 11 }, { u'ф', 8 },
            { u'ж', 7 }, { u'ц', 7 }, { u'х', 7 }, { u'є', 6 }, { u'ю', 6 }, { u'ш', 5 },
            { u'щ', 4 }, { u'ї', 3 }, { u'ґ', 1 } } },
        // Belarusian
        { { { u'а', 170 }, { u'н', 76 }, { u'ы', 50 }, { u'р', 48 }, { u'с', 45 }, { u'к', 45 },
            { u'е', 43 }, { u'і', 42 }, { u'л', 39 }, { u'т', 36 }, { u'я', 35 }, { u'д', 34 },
            { u'м', 33 }, { u'в', 33 }, { u'п', 31 }, { u'у', 28 }, { u'о', 27 }, { u'з', 24 },
            { u'ц', 24 }, { u'ь', 20 }, { u'б', 16 }, { u'э', 16 }, { u'г', 15 }, { u'ч', 15 },
            { u'ў', 14 }, { u'й', 9 }, { u'ф', 7 }, { u'х', 6 }, { u'ш', 6 }, { u'ю', 5 },
            { u'ж', 5 }, { u'ё', 1 } } },
        // Bulgarian
        { { { u'а', 128 }, { u'е', 102 }, { u'н', 88 }, { u'и', 86 }, { u'о', 72 }, { u'т', 61 },
            { u'р', 58 }, { u'с', 44 }, { u'в', 40 }, { u'д', 36 }, { u'п', 34 }, { u'к', 34 },
            { u'л', 33 }, { u'з', 31 }, { u'м', 27 }, { u'ъ', 17 }, { u'я', 15 }, { u'б', 15 },
            { u'у', 14 }, { u'г', 12 }, { u'ч', 10 }, { u'ж', 8 }, { u'ц', 8 }, { u'й', 7 },
            { u'ф', 7 }, { u'ш', 6 }, { u'х', 4 }, { u'щ', 3 }, { u'ю', 2 } } },
        // Serbian
        { { { u'а', 129 }, { u'е', 96 }, { u'и', 92 }, { u'о', 79 }, { u'н', 62 }, { u'р', 60 },
            { u'т', 51 }, { u'с', 47 }, { u'у', 44 }, { u'к', 42 }, { u'п', 40 }, { u'д', 35 },
            { u'в', 34 }, { u'м', 28 }, { u'ј', 25 }, { u'з', 25 }, { u'л', 21 }, { u'г', 15 },
            { u'б', 14 }, { u'ц', 11 }, { u'њ', 9 }, { u'ч', 9 }, { u'ш', 8 }, { u'ж', 6 },
            { u'љ', 6 }, { u'ћ', 4 }, { u'х', 4 }, { u'ф', 3 }, { u'ђ', 2 } } },
        // Macedonian
        { { { u'а', 155 }, { u'е', 91 }, { u'о', 87 }, { u'и', 85 }, { u'т', 72 }, { u'н', 71 },
            { u'р', 58 }, { u'к', 42 }, { u'с', 39 }, { u'д', 36 }, { u'в', 34 }, { u'л', 34 },
            { u'п', 34 }, { u'м', 31 }, { u'у', 21 }, { u'з', 18 }, { u'ј', 17 }, { u'б', 17 },
            { u'г', 11 }, { u'ч', 11 }, { u'ц', 7 }, { u'ж', 7 }, { u'њ', 7 }, { u'ш', 6 },
            { u'ф', 4 }, { u'х', 2 }, { u'ќ', 1 } } },
    } };

    // Taken from the type itself, so the range checks here and in CountedAt follow when
    // LetterCounts changes size.
    constexpr std::size_t kCounted = std::tuple_size_v<LetterCounts>;

    // Every letter of the profiles has its place in LetterCounts.
    constexpr bool ProfilesAreCounted()
    {
        for (const Profile& profile : kProfiles) {
            for (const Frequency& frequency : profile) {
                // The zeros that fill up a profile are not letters and are let through.
                if (frequency.letter != 0
                    && (frequency.letter < kFirstCounted
                        || frequency.letter >= kFirstCounted + kCounted))
                    return false;
            }
        }
        return true;
    }
    // Cosine dereferences CountedAt's result for profile letters without testing it. This check
    // makes that valid: a letter out of range stops the build instead of reading an empty
    // optional.
    static_assert(ProfilesAreCounted(), "a profile's letter outside LetterCounts");

    // The cosine of the angle between the counts and the profile, as vectors of letters.
    double Cosine(const LetterCounts& counts, const Profile& profile)
    {
        // Measures the mix of letters and not the length of the text: doubling all counts leaves
        // the result the same. Counts in proportion to the profile give 1, and counts sharing no
        // letter with it give 0. A text of ten "а" alone against Russian has dot 890, countsNorm
        // 100 and profileNorm 54974, so 890 / sqrt(5497400), about 0.38.
        double dot = 0;
        double profileNorm = 0;
        for (const Frequency& frequency : profile) {
            // Must come before the lookup below, because ProfilesAreCounted does not vouch for the
            // letter 0.
            if (frequency.letter == 0)
                break;
            // Converted to double before multiplying, as the squares below are, so that large
            // counts cannot overflow int; a count above 46340 would already do so when squared.
            dot += static_cast<double>(counts[*CountedAt(frequency.letter)])
                * frequency.perThousand;
            profileNorm += static_cast<double>(frequency.perThousand) * frequency.perThousand;
        }
        // Runs over all counts, not just the profile's letters, so letters foreign to the language
        // lengthen this vector without adding to `dot` and pull the result down.
        double countsNorm = 0;
        for (const int count : counts)
            countsNorm += static_cast<double>(count) * count;
        // Without a counted letter the division below would be 0 / 0, a NaN.
        if (countsNorm == 0)
            return 0;
        return dot / std::sqrt(countsNorm * profileNorm);
    }

} // namespace

// The one mapping from a letter to its place in LetterCounts. Whoever fills the counts must use
// the same one, or Cosine would pair a letter's count with another letter's frequency.
std::optional<std::size_t> CountedAt(char16_t smallLetter)
{
    if (smallLetter < kFirstCounted || smallLetter >= kFirstCounted + kCounted)
        return std::nullopt;
    return static_cast<std::size_t>(smallLetter - kFirstCounted);
}

// The best match among the six languages, from 0 to 1 for counts that are not negative. It says
// how much the text looks like some Cyrillic language, not which one. Counts that are all zero
// give 0.
double Likeness(const LetterCounts& counts)
{
    double likeness = 0;
    for (const Profile& profile : kProfiles)
        likeness = std::max(likeness, Cosine(counts, profile));
    return likeness;
}

} // namespace plenmor::cyrillic
