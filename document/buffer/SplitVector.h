// A sequence kept in one block with a gap at the place of the last change (a gap buffer).
#pragma once

#include "document/base/TextBuffer.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace plenmor {

namespace detail {

    // A block of `size` elements whose values the caller writes before reading them.
    template <typename Storage> Storage StorageOfSize(std::size_t size)
    {
        if constexpr (std::is_same_v<Storage, std::string>)
            return StringForText(size);
        else
            return Storage(size);
    }

} // namespace detail

// Elements [0, Length()) held in `body` as the part before the gap, the gap, and the part after
// it. A run of changes near one place moves only the elements between the old place and the new
// one. `Storage` is std::string for bytes (large texts then get the room of TextBuffer.h, sized
// without a zero fill) or std::vector of a trivially copyable type.
//
// The storage only grows until Clear, Adopt or Overwrite: a state the vector held before fits again
// without a new allocation, which is what lets undo and redo run without allocating.
template <typename T, typename Storage = std::vector<T>> class SplitVector {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    std::ptrdiff_t Length() const noexcept { return lengthBody; }
    std::ptrdiff_t Capacity() const noexcept { return static_cast<std::ptrdiff_t>(body.size()); }

    // 0 <= position < Length()
    T ValueAt(std::ptrdiff_t position) const noexcept
    {
        assert(position >= 0 && position < lengthBody);
        return position < part1Length ? body[Index(position)] : body[Index(position + gapLength)];
    }

    // Copies [position, position + length) to `out`.
    void CopyRange(std::ptrdiff_t position, std::ptrdiff_t length, T* out) const noexcept
    {
        assert(position >= 0 && length >= 0 && position + length <= lengthBody);
        const std::ptrdiff_t before = std::clamp<std::ptrdiff_t>(part1Length - position, 0, length);
        Copy(out, body.data() + position, before);
        Copy(out + before, body.data() + position + before + gapLength, length - before);
    }

    // Makes sure `count` more elements fit, growing the block when they do not. The growth is
    // done before anything changes, so a failed allocation leaves the vector as it was.
    void EnsureRoom(std::ptrdiff_t count)
    {
        if (count > gapLength)
            Reallocate(GrownCapacity(lengthBody + count), part1Length);
    }

    // The same for elements to be inserted at `position`: when the block grows, the gap is laid
    // out there in the copy, so that the insert moves nothing more.
    void EnsureRoomAt(std::ptrdiff_t count, std::ptrdiff_t position)
    {
        if (count > gapLength)
            Reallocate(GrownCapacity(lengthBody + count), position);
    }

    // Makes room for `count` more elements and no more, for a content whose size is known.
    void EnsureExactRoom(std::ptrdiff_t count)
    {
        if (count > gapLength)
            Reallocate(lengthBody + count, part1Length);
    }

    // Inserts `count` elements from `values`, which must not lie in this vector's block.
    void Insert(std::ptrdiff_t position, const T* values, std::ptrdiff_t count)
    {
        assert(position >= 0 && position <= lengthBody && count >= 0);
        if (count == 0)
            return;
        EnsureRoom(count);
        GapTo(position);
        Copy(body.data() + part1Length, values, count);
        part1Length += count;
        lengthBody += count;
        gapLength -= count;
    }

    void Erase(std::ptrdiff_t position, std::ptrdiff_t count) noexcept
    {
        assert(position >= 0 && count >= 0 && position + count <= lengthBody);
        if (count == 0)
            return;
        if (position == 0 && count == lengthBody) {
            // Everything goes: no need to move anything.
            part1Length = 0;
        } else {
            GapTo(position);
        }
        lengthBody -= count;
        gapLength += count;
    }

    // Adds `delta` to the elements [start, end).
    void AddToRange(std::ptrdiff_t start, std::ptrdiff_t end, T delta) noexcept
    {
        assert(start >= 0 && start <= end && end <= lengthBody);
        const std::ptrdiff_t split = std::clamp(part1Length, start, end);
        T* const data = body.data();
        for (std::ptrdiff_t i = start; i < split; ++i)
            data[i] += delta;
        for (std::ptrdiff_t i = split + gapLength; i < end + gapLength; ++i)
            data[i] += delta;
    }

    // The elements [position, position + length) made contiguous by moving the gap out of them
    // (to whichever end of the range moves fewer elements).
    T* RangePointer(std::ptrdiff_t position, std::ptrdiff_t length) noexcept
    {
        assert(position >= 0 && length >= 0 && position + length <= lengthBody);
        if (position < part1Length && position + length > part1Length) {
            if (part1Length - position < position + length - part1Length)
                GapTo(position);
            else
                GapTo(position + length);
        }
        return Pointer(position);
    }

    // Moves the gap to `position`, so that inserts there move nothing.
    void MoveGapTo(std::ptrdiff_t position) noexcept
    {
        assert(position >= 0 && position <= lengthBody);
        GapTo(position);
    }

    // Moves the gap toward `position` by at most `most` (> 0) elements; true once it is there.
    bool MoveGapToward(std::ptrdiff_t position, std::ptrdiff_t most) noexcept
    {
        assert(position >= 0 && position <= lengthBody && most > 0);
        GapTo(position < part1Length ? part1Length - std::min(most, part1Length - position)
                                     : part1Length + std::min(most, position - part1Length));
        return part1Length == position;
    }

    // The elements before the gap and those after it, each as its first element and count.
    std::pair<std::pair<const T*, std::ptrdiff_t>, std::pair<const T*, std::ptrdiff_t>>
    Parts() const noexcept
    {
        const T* const data = body.data();
        return { { data, part1Length },
            { data + part1Length + gapLength, lengthBody - part1Length } };
    }

    // Moves the gap to the end and gives all the elements, contiguous.
    T* Data() noexcept
    {
        GapTo(lengthBody);
        return body.data();
    }

    // Whether `first`, an address, lies in the block: elements taken from it must be copied
    // before they are inserted.
    bool Holds(const T* first) const noexcept
    {
        const std::less_equal<const T*> notAfter;
        return notAfter(body.data(), first) && notAfter(first, body.data() + body.size());
    }

    // Empties the vector; its block is freed when it holds more than `keptCapacity` elements.
    void Clear(std::ptrdiff_t keptCapacity) noexcept
    {
        if (Capacity() > keptCapacity)
            Storage().swap(body);
        part1Length = 0;
        lengthBody = 0;
        gapLength = Capacity();
    }

    // Takes `storage` as the whole content, the gap after it being whatever room it has.
    void Adopt(Storage&& storage) noexcept
    {
        body = std::move(storage);
        lengthBody = static_cast<std::ptrdiff_t>(body.size());
        part1Length = lengthBody;
        gapLength = 0;
        if constexpr (std::is_same_v<Storage, std::string>) {
            // The string's room past its length becomes the gap, without being written.
            detail::SizeWithoutFilling(body, body.capacity());
            gapLength = Capacity() - lengthBody;
        }
    }

    // Makes the content `length` elements that `write` puts in place, reusing the block when
    // `reuse` allows and it is large enough, else a new block with `slack` elements of gap.
    // The old block goes only once the new one is had.
    template <typename Write>
    void Overwrite(std::ptrdiff_t length, std::ptrdiff_t slack, bool reuse, Write&& write)
    {
        if (!reuse || length > Capacity()) {
            Storage fresh
                = detail::StorageOfSize<Storage>(static_cast<std::size_t>(length + slack));
            body.swap(fresh);
        }
        write(body.data());
        lengthBody = length;
        part1Length = length;
        gapLength = Capacity() - length;
    }

    void Swap(SplitVector& other) noexcept
    {
        body.swap(other.body);
        std::swap(lengthBody, other.lengthBody);
        std::swap(part1Length, other.part1Length);
        std::swap(gapLength, other.gapLength);
    }

private:
    static std::size_t Index(std::ptrdiff_t position) noexcept
    {
        return static_cast<std::size_t>(position);
    }

    static void Copy(T* destination, const T* source, std::ptrdiff_t count) noexcept
    {
        if (count > 0)
            std::memmove(destination, source, static_cast<std::size_t>(count) * sizeof(T));
    }

    T* Pointer(std::ptrdiff_t position) noexcept
    {
        return body.data() + (position < part1Length ? position : position + gapLength);
    }

    // Grows by a quarter of what is needed, at least a little: enough to type into a large text
    // for a long time, while a text loaded whole keeps close to its own size.
    static std::ptrdiff_t GrownCapacity(std::ptrdiff_t needed) noexcept
    {
        return needed + std::max<std::ptrdiff_t>(needed / 4, 1024 / sizeof(T) + 16);
    }

    // Moves the elements into a block of `capacity` with the gap at `gapPosition`.
    void Reallocate(std::ptrdiff_t capacity, std::ptrdiff_t gapPosition)
    {
        Storage fresh = detail::StorageOfSize<Storage>(static_cast<std::size_t>(capacity));
        const std::ptrdiff_t part2Length = lengthBody - gapPosition;
        CopyRange(0, gapPosition, fresh.data());
        CopyRange(gapPosition, part2Length, fresh.data() + capacity - part2Length);
        body.swap(fresh);
        part1Length = gapPosition;
        gapLength = capacity - lengthBody;
    }

    void GapTo(std::ptrdiff_t position) noexcept
    {
        if (position == part1Length)
            return;
        T* const data = body.data();
        if (position < part1Length)
            Copy(data + position + gapLength, data + position, part1Length - position);
        else
            Copy(data + part1Length, data + part1Length + gapLength, position - part1Length);
        part1Length = position;
    }

    Storage body;
    std::ptrdiff_t lengthBody = 0; // the number of elements held
    std::ptrdiff_t part1Length = 0; // where the gap starts; 0 <= part1Length <= lengthBody
    // invariant: gapLength == body.size() - lengthBody
    std::ptrdiff_t gapLength = 0;
};

} // namespace plenmor
