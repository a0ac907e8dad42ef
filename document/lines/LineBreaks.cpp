// Line-break normalisation: every break in CR LF form, found 64 bytes at a time; and the same
// block scan finding the CR LF pairs of an edited text's line index.
//
// The text is looked at in blocks of 64 bytes. For each block three bit masks are made with
// vector compares, one bit per byte: the CRs, the LFs and the bytes in a lead-byte range. Plain
// integer arithmetic on those masks then finds where a CR or LF is no line break because it is
// the second byte of a double-byte character, and where a byte must be inserted: an LF after a
// CR that no LF follows, a CR before an LF that no CR precedes. The counting pass only counts
// those places; the copying pass copies the text in whole blocks and patches the inserted bytes
// in, so that its work depends on the number of blocks and insertions, not on the bytes. The
// copying pass also takes a text piece by piece, its state carried from one piece to the next,
// for texts that are normalised while they are read (StreamingNormalizer).
//
// Which CR or LF is a trail byte follows from the lead-range bytes before it alone, as
// CodePage::StartsCharacter says: after a byte outside the lead ranges the next byte always
// begins a character, and a run of k lead-range bytes that begins a character is k / 2 whole
// characters, plus one lead byte that takes the byte after the run when k is odd. So a CR or LF
// is a trail byte exactly when the run of lead-range bytes directly before it is of odd length;
// the masks below find that for 64 bytes at once, and the tests hold them to the walk of
// CodePage::CharacterLength. (A lead byte followed by NUL is written
// alone, but as NUL is neither a lead byte nor a break, that changes nothing here.)
#include "LineBreaks.h"

#include "CrLfScan.h"
#include "LineBreaksInternal.h"
#include "document/base/TextBuffer.h"

#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || (defined(__i386__) && defined(__SSE2__))
#define PLENMOR_X86_VECTORS 1
#include <immintrin.h>
#else
#define PLENMOR_X86_VECTORS 0
#endif

namespace plenmor {

namespace {

    using Mask = std::uint64_t;
    constexpr std::size_t kBlockSize = 64;
    constexpr Mask kEvenPositions = 0x5555555555555555;

    // The lead-byte ranges in the form the compares want: a byte b is in range i when
    // (b - first[i]) mod 256 <= span[i]. Passed by value: the copying pass writes through a char
    // pointer, which could alias a referenced LeadSet and would make every block reload it.
    struct LeadSet {
        unsigned char first[2] = { 0, 0 };
        unsigned char span[2] = { 0, 0 };
    };

    LeadSet LeadSetOf(const CodePage& codePage)
    {
        LeadSet leads;
        for (int i = 0; i < codePage.LeadRangeCount(); ++i) {
            const CodePage::ByteRange& range = codePage.LeadRange(i);
            leads.first[i] = range.first;
            leads.span[i] = static_cast<unsigned char>(range.last - range.first);
        }
        return leads;
    }

    // One bit per byte of a block, bit i for byte i.
    struct BlockMasks {
        Mask cr;
        Mask lf;
        Mask lead;
    };

    using Carry = detail::LineBreakCarry;
    static_assert(kBlockSize == detail::kLineBreakBlockSize);

    // Where bytes go in: bit i of insertCr means a CR is written before byte i, bit i of insertLf
    // an LF; never both at once. In the text's last block a bit may stand for the place just
    // past the text's end.
    struct Insertions {
        Mask insertCr;
        Mask insertLf;
    };

    // The positions of the block that directly follow a run of lead-range bytes of odd length:
    // the trail bytes among the bytes outside the lead ranges.
    //
    // Adding a run's lowest bit to the mask carries through the run and sets the bit just
    // after it, so (lead + starts) & ~lead marks where runs end. Runs that start at an even
    // position have odd length when they end at an odd one, and the other way round; doing the
    // two kinds of start in separate sums keeps that parity readable from the end position. A run
    // that goes on from the previous block counts as starting at position 0 when the part before
    // was of even length, and as starting at an odd position when it was odd.
    inline Mask OddRunEnds(Mask lead, Carry& carry)
    {
        const Mask starts = lead & ~(lead << 1) & ~Mask { 1 };
        const Mask evenStarts = (starts & kEvenPositions) | (lead & 1 & ~carry.leadRunOdd);
        const Mask oddStarts = (starts & ~kEvenPositions) | carry.leadRunOdd;
        const Mask evenStartEnds = (lead + evenStarts) & ~lead;
        const Mask oddStartEnds = (lead + oddStarts) & ~lead;
        // The run at the block's end, counted from its start in this block; a block that is one
        // run (64, even) leaves the parity as it was. Written without a branch, as in text of
        // double-byte characters such whole blocks come and go unpredictably.
        const Mask wholeBlock = lead == ~Mask { 0 } ? 1 : 0;
        carry.leadRunOdd
            = (static_cast<Mask>(std::countl_one(lead)) & 1) ^ (carry.leadRunOdd & wholeBlock);
        return (evenStartEnds & ~kEvenPositions) | (oddStartEnds & kEvenPositions);
    }

    template <int RangeCount>
    inline Insertions FindInsertions(const BlockMasks& masks, Carry& carry)
    {
        Mask trail = 0;
        if constexpr (RangeCount > 0)
            trail = OddRunEnds(masks.lead, carry);
        const Mask crBreak = masks.cr & ~trail;
        const Mask lfBreak = masks.lf & ~trail;
        // An LF right after a CR is never a trail byte, as a CR is no lead byte.
        const Mask afterCrBreak = (crBreak << 1) | carry.crBreak;
        carry.crBreak = crBreak >> 63;
        return { lfBreak & ~afterCrBreak, afterCrBreak & ~masks.lf };
    }

    // The masks of one 64-byte block, a byte at a time: for targets without the vector units
    // below.
    struct ScalarScanner {
        template <int RangeCount> static BlockMasks Masks(const unsigned char* block, LeadSet leads)
        {
            BlockMasks masks { 0, 0, 0 };
            for (std::size_t i = 0; i < kBlockSize; ++i) {
                const unsigned char byte = block[i];
                masks.cr |= Mask { byte == '\r' } << i;
                masks.lf |= Mask { byte == '\n' } << i;
                bool lead = false;
                for (int range = 0; range < RangeCount; ++range)
                    lead |= static_cast<unsigned char>(byte - leads.first[range])
                        <= leads.span[range];
                masks.lead |= Mask { lead } << i;
            }
            return masks;
        }
    };

#if PLENMOR_X86_VECTORS
    // The masks of one block with SSE2, which every x86-64 processor has.
    struct Sse2Scanner {
        static Mask Bits(__m128i compare, int quarter)
        {
            return Mask { static_cast<std::uint16_t>(_mm_movemask_epi8(compare)) }
            << (16 * quarter);
        }

        // Unsigned (byte - first) <= span, as min(byte - first, span) == byte - first.
        static __m128i InRange(__m128i bytes, __m128i first, __m128i span)
        {
            const __m128i offset = _mm_sub_epi8(bytes, first);
            return _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
        }

        template <int RangeCount> static BlockMasks Masks(const unsigned char* block, LeadSet leads)
        {
            const __m128i cr = _mm_set1_epi8('\r');
            const __m128i lf = _mm_set1_epi8('\n');
            BlockMasks masks { 0, 0, 0 };
            for (int quarter = 0; quarter < 4; ++quarter) {
                const __m128i bytes
                    = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * quarter));
                masks.cr |= Bits(_mm_cmpeq_epi8(bytes, cr), quarter);
                masks.lf |= Bits(_mm_cmpeq_epi8(bytes, lf), quarter);
                if constexpr (RangeCount > 0) {
                    __m128i lead = InRange(bytes, _mm_set1_epi8(static_cast<char>(leads.first[0])),
                        _mm_set1_epi8(static_cast<char>(leads.span[0])));
                    if constexpr (RangeCount > 1)
                        lead = _mm_or_si128(lead,
                            InRange(bytes, _mm_set1_epi8(static_cast<char>(leads.first[1])),
                                _mm_set1_epi8(static_cast<char>(leads.span[1]))));
                    masks.lead |= Bits(lead, quarter);
                }
            }
            return masks;
        }
    };

    // The masks of one block with AVX2, chosen at run time where the processor has it.
    struct Avx2Scanner {
        [[gnu::target("avx2")]] static Mask Bits(__m256i compare, int half)
        {
            return Mask { static_cast<std::uint32_t>(_mm256_movemask_epi8(compare)) }
            << (32 * half);
        }

        [[gnu::target("avx2")]] static __m256i InRange(__m256i bytes, __m256i first, __m256i span)
        {
            const __m256i offset = _mm256_sub_epi8(bytes, first);
            return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, span), offset);
        }

        template <int RangeCount>
        [[gnu::target("avx2")]] static BlockMasks Masks(const unsigned char* block, LeadSet leads)
        {
            const __m256i cr = _mm256_set1_epi8('\r');
            const __m256i lf = _mm256_set1_epi8('\n');
            BlockMasks masks { 0, 0, 0 };
            for (int half = 0; half < 2; ++half) {
                const __m256i bytes
                    = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * half));
                masks.cr |= Bits(_mm256_cmpeq_epi8(bytes, cr), half);
                masks.lf |= Bits(_mm256_cmpeq_epi8(bytes, lf), half);
                if constexpr (RangeCount > 0) {
                    __m256i lead
                        = InRange(bytes, _mm256_set1_epi8(static_cast<char>(leads.first[0])),
                            _mm256_set1_epi8(static_cast<char>(leads.span[0])));
                    if constexpr (RangeCount > 1)
                        lead = _mm256_or_si256(lead,
                            InRange(bytes, _mm256_set1_epi8(static_cast<char>(leads.first[1])),
                                _mm256_set1_epi8(static_cast<char>(leads.span[1]))));
                    masks.lead |= Bits(lead, half);
                }
            }
            return masks;
        }
    };
#endif

    // Asks for the memory some blocks ahead to be fetched, the input for reading and the output
    // for writing. The processor's own prefetching stops at each 4 KiB page and falls behind
    // when every block takes work. A prefetch never faults, so the address may lie past the end
    // of the text; it is made as an integer for that reason. Measured with plenmor-bench (GBK
    // text, 2 cores, AVX2): without the prefetches Normalize/gbk ran at 0.92 GB/s and
    // NormalizePieces/gbk at 3.0 GB/s, with them at 2.0 and 4.2-4.7 GB/s; distances of 1024 and
    // 4096 bytes did as well as 2048.
    constexpr std::uintptr_t kPrefetchDistance = 2048;

    [[gnu::always_inline]] inline void PrefetchAhead(const char* block)
    {
        __builtin_prefetch(reinterpret_cast<const void*>(
            reinterpret_cast<std::uintptr_t>(block) + kPrefetchDistance));
    }

    [[gnu::always_inline]] inline void PrefetchAheadForWriting(char* block)
    {
        __builtin_prefetch(
            reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(block) + kPrefetchDistance),
            1);
    }

    template <typename Scanner, int RangeCount>
    [[gnu::always_inline]] inline Insertions BlockInsertions(
        const char* block, LeadSet leads, Carry& carry)
    {
        PrefetchAhead(block);
        return FindInsertions<RangeCount>(Scanner::template Masks<RangeCount>(
                                              reinterpret_cast<const unsigned char*>(block), leads),
            carry);
    }

    // The insertions of the text's last, partial block of `remaining` bytes (0 to 63), padded
    // with zero bytes, which are neither breaks nor lead bytes. They are kept for the bytes of
    // the text and for the one place past its end, where an LF goes when the text ends with a CR
    // that is a line break.
    template <typename Scanner, int RangeCount>
    [[gnu::always_inline]] inline Insertions LastBlockInsertions(
        const char* block, std::size_t remaining, LeadSet leads, Carry& carry)
    {
        alignas(32) char last[kBlockSize] = {};
        if (remaining > 0)
            std::memcpy(last, block, remaining);
        Insertions insertions = BlockInsertions<Scanner, RangeCount>(last, leads, carry);
        const Mask kept
            = remaining + 1 < kBlockSize ? (Mask { 1 } << (remaining + 1)) - 1 : ~Mask { 0 };
        insertions.insertCr &= kept;
        insertions.insertLf &= kept;
        return insertions;
    }

    inline std::size_t CountOf(const Insertions& insertions)
    {
        return static_cast<std::size_t>(
            std::popcount(insertions.insertCr) + std::popcount(insertions.insertLf));
    }

    template <typename Scanner, int RangeCount>
    [[gnu::always_inline]] inline std::size_t CountInsertions(std::string_view text, LeadSet leads)
    {
        Carry carry;
        std::size_t count = 0;
        std::size_t start = 0;
        for (; text.size() - start >= kBlockSize; start += kBlockSize)
            count
                += CountOf(BlockInsertions<Scanner, RangeCount>(text.data() + start, leads, carry));
        return count
            + CountOf(LastBlockInsertions<Scanner, RangeCount>(
                text.data() + start, text.size() - start, leads, carry));
    }

    inline char InsertedByte(const Insertions& insertions, int bit)
    {
        return ((insertions.insertCr >> bit) & 1) != 0 ? '\r' : '\n';
    }

    // The copying pass over `size` bytes from `data`, going on from `carry`; gives the end of
    // what it wrote. While a whole block of input follows the block at hand, the block is
    // copied whole, and after each insertion the rest of it is copied again one byte further on:
    // a fixed amount of work per block and per insertion, with no copy whose length varies.
    // Those copies write up to 64 bytes past the block's output; later blocks overwrite them
    // with the same bytes, and the output has room for them as it is never shorter than the input
    // from the same place on. The last one or two blocks are copied run by run between the
    // insertions, reading and writing nothing past the ends. Unless `atEnd`, the bytes are a
    // piece of a longer text, a whole number of blocks long, and the carry goes on to the next.
    template <typename Scanner, int RangeCount>
    [[gnu::always_inline]] inline char* CopyNormalized(const char* const data,
        const std::size_t size, bool atEnd, LeadSet leads, Carry& carry, char* out)
    {
        std::size_t start = 0;
        for (; size - start >= 2 * kBlockSize; start += kBlockSize) {
            const Insertions insertions
                = BlockInsertions<Scanner, RangeCount>(data + start, leads, carry);
            PrefetchAheadForWriting(out);
            std::memcpy(out, data + start, kBlockSize);
            // The first insertion is made without a branch, as whether a block has one is as
            // unpredictable as the text; in a block without any it writes byte 0 and copies the
            // block over it again. Measured with plenmor-bench (medians of 5 interleaved runs):
            // NormalizePieces/ascii went from 2.97 to 3.45 GB/s, /gbk from 4.43 to 4.56 GB/s.
            // Making the second insertion the same way too was slower again (3.07 GB/s).
            Mask places = insertions.insertCr | insertions.insertLf;
            const int first = std::countr_zero(places) & 63;
            std::size_t shift = places != 0 ? 1 : 0;
            out[first] = InsertedByte(insertions, first);
            std::memcpy(out + first + shift, data + start + first, kBlockSize);
            for (places &= places - 1; places != 0; places &= places - 1) {
                const int bit = std::countr_zero(places);
                out[static_cast<std::size_t>(bit) + shift] = InsertedByte(insertions, bit);
                ++shift;
                std::memcpy(out + bit + shift, data + start + bit, kBlockSize);
            }
            out += kBlockSize + shift;
        }

        std::size_t runStart = start;
        const auto copyRuns = [&](const Insertions& insertions, std::size_t blockStart) {
            for (Mask places = insertions.insertCr | insertions.insertLf; places != 0;
                 places &= places - 1) {
                const int bit = std::countr_zero(places);
                const std::size_t position = blockStart + static_cast<std::size_t>(bit);
                std::memcpy(out, data + runStart, position - runStart);
                out += position - runStart;
                *out++ = InsertedByte(insertions, bit);
                runStart = position;
            }
        };
        for (; size - start >= kBlockSize; start += kBlockSize)
            copyRuns(BlockInsertions<Scanner, RangeCount>(data + start, leads, carry), start);
        assert(atEnd || start == size);
        if (atEnd)
            copyRuns(
                LastBlockInsertions<Scanner, RangeCount>(data + start, size - start, leads, carry),
                start);
        if (size > runStart)
            std::memcpy(out, data + runStart, size - runStart);
        return out + (size - runStart);
    }

    // The two passes for one kind of scanner, with the number of lead-byte ranges fixed at
    // compile time so that a code page without lead bytes does no lead work at all.
    using CopyKernel = char* (*)(const char*, std::size_t, bool, LeadSet, Carry&, char*);
    struct Kernels {
        std::size_t (*count[3])(std::string_view, LeadSet);
        CopyKernel copy[3];
    };

    template <int RangeCount> std::size_t CountScalar(std::string_view text, LeadSet leads)
    {
        return CountInsertions<ScalarScanner, RangeCount>(text, leads);
    }

    template <int RangeCount>
    char* CopyScalar(
        const char* data, std::size_t size, bool atEnd, LeadSet leads, Carry& carry, char* out)
    {
        return CopyNormalized<ScalarScanner, RangeCount>(data, size, atEnd, leads, carry, out);
    }

#if PLENMOR_X86_VECTORS
    template <int RangeCount> std::size_t CountSse2(std::string_view text, LeadSet leads)
    {
        return CountInsertions<Sse2Scanner, RangeCount>(text, leads);
    }

    template <int RangeCount>
    char* CopySse2(
        const char* data, std::size_t size, bool atEnd, LeadSet leads, Carry& carry, char* out)
    {
        return CopyNormalized<Sse2Scanner, RangeCount>(data, size, atEnd, leads, carry, out);
    }

    template <int RangeCount>
    [[gnu::target("avx2"), gnu::flatten]] std::size_t CountAvx2(
        std::string_view text, LeadSet leads)
    {
        return CountInsertions<Avx2Scanner, RangeCount>(text, leads);
    }

    template <int RangeCount>
    [[gnu::target("avx2"), gnu::flatten]] char* CopyAvx2(
        const char* data, std::size_t size, bool atEnd, LeadSet leads, Carry& carry, char* out)
    {
        return CopyNormalized<Avx2Scanner, RangeCount>(data, size, atEnd, leads, carry, out);
    }
#endif

    const Kernels& KernelsOf(detail::LineBreakScanner scanner)
    {
        static const Kernels scalar { { CountScalar<0>, CountScalar<1>, CountScalar<2> },
            { CopyScalar<0>, CopyScalar<1>, CopyScalar<2> } };
#if PLENMOR_X86_VECTORS
        static const Kernels sse2 { { CountSse2<0>, CountSse2<1>, CountSse2<2> },
            { CopySse2<0>, CopySse2<1>, CopySse2<2> } };
        static const Kernels avx2 { { CountAvx2<0>, CountAvx2<1>, CountAvx2<2> },
            { CopyAvx2<0>, CopyAvx2<1>, CopyAvx2<2> } };
        switch (scanner) {
        case detail::LineBreakScanner::Sse2:
            return sse2;
        case detail::LineBreakScanner::Avx2:
            return avx2;
        case detail::LineBreakScanner::Scalar:
            break;
        }
#endif
        (void)scanner;
        return scalar;
    }

#if PLENMOR_X86_VECTORS
    // Whether the processor (and the system, which must save the wider registers) runs AVX2.
    bool HasAvx2()
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2");
    }
#endif

    // The widest scanner this processor runs, chosen once.
    const Kernels& ChosenKernels()
    {
        static const Kernels& chosen = KernelsOf(detail::AvailableLineBreakScanners().back());
        return chosen;
    }

    std::size_t InsertionCount(
        const Kernels& kernels, std::string_view bytes, const CodePage& codePage)
    {
        return kernels.count[codePage.LeadRangeCount()](bytes, LeadSetOf(codePage));
    }

    std::string CopyNormalizedTo(const Kernels& kernels, std::string_view bytes,
        std::size_t normalizedLength, const CodePage& codePage)
    {
        std::string result = detail::StringForText(normalizedLength);
        Carry carry;
        kernels.copy[codePage.LeadRangeCount()](
            bytes.data(), bytes.size(), true, LeadSetOf(codePage), carry, result.data());
        return result;
    }

    // Finding CR LF pairs, for the line index of a text being edited: lead bytes play no part
    // there, so the masks are made with no lead ranges. A CR at the end of a block pairs with an
    // LF at the start of the next; the padding of the last block is zeros, neither CR nor LF.
    template <typename Scanner>
    [[gnu::always_inline]] inline void ScanCrLfPairs(
        std::string_view text, char before, detail::CrLfSink sink, void* context)
    {
        const char* const data = text.data();
        const std::size_t size = text.size();
        Mask crCarry = before == '\r' ? 1 : 0;
        const auto scanBlock = [&](const char* block, std::size_t blockStart) {
            const BlockMasks masks
                = Scanner::template Masks<0>(reinterpret_cast<const unsigned char*>(block), {});
            const Mask pairs = masks.lf & ((masks.cr << 1) | crCarry);
            crCarry = masks.cr >> 63;
            if (pairs != 0)
                sink(context, blockStart, pairs);
        };
        std::size_t start = 0;
        for (; size - start >= kBlockSize; start += kBlockSize) {
            PrefetchAhead(data + start);
            scanBlock(data + start, start);
        }
        if (start < size) {
            alignas(32) char last[kBlockSize] = {};
            std::memcpy(last, data + start, size - start);
            scanBlock(last, start);
        }
    }

    using CrLfScan = void (*)(std::string_view, char, detail::CrLfSink, void*);

    void ScanCrLfScalar(std::string_view text, char before, detail::CrLfSink sink, void* context)
    {
        ScanCrLfPairs<ScalarScanner>(text, before, sink, context);
    }

#if PLENMOR_X86_VECTORS
    void ScanCrLfSse2(std::string_view text, char before, detail::CrLfSink sink, void* context)
    {
        ScanCrLfPairs<Sse2Scanner>(text, before, sink, context);
    }

    [[gnu::target("avx2"), gnu::flatten]] void ScanCrLfAvx2(
        std::string_view text, char before, detail::CrLfSink sink, void* context)
    {
        ScanCrLfPairs<Avx2Scanner>(text, before, sink, context);
    }
#endif

    CrLfScan CrLfScanOf(detail::LineBreakScanner scanner)
    {
#if PLENMOR_X86_VECTORS
        switch (scanner) {
        case detail::LineBreakScanner::Sse2:
            return ScanCrLfSse2;
        case detail::LineBreakScanner::Avx2:
            return ScanCrLfAvx2;
        case detail::LineBreakScanner::Scalar:
            break;
        }
#endif
        (void)scanner;
        return ScanCrLfScalar;
    }

} // namespace

std::size_t NormalizedLength(std::string_view bytes, const CodePage& codePage)
{
    return bytes.size() + InsertionCount(ChosenKernels(), bytes, codePage);
}

std::string NormalizeLineBreaks(std::string_view bytes, const CodePage& codePage)
{
    return CopyNormalizedTo(ChosenKernels(), bytes, NormalizedLength(bytes, codePage), codePage);
}

namespace detail {

    void NormalizeInto(std::string_view bytes, const CodePage& codePage, char* destination)
    {
        LineBreakCarry carry;
        NormalizePieceInto(bytes, true, codePage, carry, destination);
    }

    std::size_t NormalizePieceInto(std::string_view bytes, bool atEnd, const CodePage& codePage,
        LineBreakCarry& carry, char* destination)
    {
        const char* const end = ChosenKernels().copy[codePage.LeadRangeCount()](
            bytes.data(), bytes.size(), atEnd, LeadSetOf(codePage), carry, destination);
        return static_cast<std::size_t>(end - destination);
    }

    std::string NormalizeToLength(
        std::string_view bytes, std::size_t normalizedLength, const CodePage& codePage)
    {
        assert(normalizedLength == NormalizedLength(bytes, codePage));
        return CopyNormalizedTo(ChosenKernels(), bytes, normalizedLength, codePage);
    }

    std::vector<LineBreakScanner> AvailableLineBreakScanners()
    {
        std::vector<LineBreakScanner> scanners { LineBreakScanner::Scalar };
#if PLENMOR_X86_VECTORS
        scanners.push_back(LineBreakScanner::Sse2);
        if (HasAvx2())
            scanners.push_back(LineBreakScanner::Avx2);
#endif
        return scanners;
    }

    void ScanCrLfPairs(std::string_view bytes, char before, CrLfSink sink, void* context)
    {
        static const CrLfScan chosen = CrLfScanOf(AvailableLineBreakScanners().back());
        chosen(bytes, before, sink, context);
    }

    void ScanCrLfPairsWith(
        LineBreakScanner scanner, std::string_view bytes, char before, CrLfSink sink, void* context)
    {
        CrLfScanOf(scanner)(bytes, before, sink, context);
    }

    std::size_t NormalizedLengthWith(
        LineBreakScanner scanner, std::string_view bytes, const CodePage& codePage)
    {
        return bytes.size() + InsertionCount(KernelsOf(scanner), bytes, codePage);
    }

    std::string NormalizeLineBreaksWith(
        LineBreakScanner scanner, std::string_view bytes, const CodePage& codePage)
    {
        return CopyNormalizedTo(
            KernelsOf(scanner), bytes, NormalizedLengthWith(scanner, bytes, codePage), codePage);
    }

} // namespace detail

} // namespace plenmor
