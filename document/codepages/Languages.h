// What the code page teller knows of languages: for those written in the Latin script, the letters
// above 0x7F each one uses and its most common short words, which are plain ASCII in most of them
// and so read alike in every 8-bit code page; for those written in Cyrillic, how often each letter
// is found.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace plenmor::latin {

// The letters above 0x7F of a language written in the Latin script, in small letters (and the
// combining tone marks of Vietnamese); none for a language not written in it, or not known.
std::optional<std::u16string_view> Alphabet(std::string_view language);

// How many of a text's words are common words of each language known.
class CommonWordCounts {
public:
    // Counts the words of two ASCII letters or more that stand alone in the bytes (not beside a
    // byte above 0x7F, which may be a letter of the word), in any case.
    explicit CommonWordCounts(std::string_view bytes);

    // How many of the words are common words of the language; 0 for a language not known.
    int Of(std::string_view language) const;

    // How many words were counted.
    int Words() const { return words; }

private:
    static constexpr std::size_t kLanguages = 32;
    std::array<int, kLanguages> counts;
    int words = 0;
};

} // namespace plenmor::latin

namespace plenmor::cyrillic {

// How many times each small letter from U+0430 to U+049F a text holds (а to я, the letters of
// the other languages from ѐ to џ, and ґ).
constexpr char16_t kFirstCounted = 0x430;
using LetterCounts = std::array<int, 0x70>;

// The place of a small letter in LetterCounts; none for a letter it does not count.
std::optional<std::size_t> CountedAt(char16_t smallLetter);

// How alike the letters' frequencies are to those of the Cyrillic language they are most alike
// to (Russian, Ukrainian, Belarusian, Bulgarian, Serbian, Macedonian), from 0 to 1: 0.85 and
// more for a few hundred letters of any of them, less than 0.7 for most other text read as
// Cyrillic letters (Hebrew in windows-1255 read in windows-1251).
double Likeness(const LetterCounts& counts);

} // namespace plenmor::cyrillic
