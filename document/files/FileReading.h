// Reading files: opening a file to load it, and reading its bytes a piece at a time.
#pragma once

#include "FileHandle.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace plenmor::detail {

// Opens an existing regular file for reading, without waiting on a FIFO that has no writer.
// Fails with "Cannot open file %s" for a name that is not a readable regular file.
FileHandle OpenForLoading(const std::string& fileName);

// Standard input, for reading as it arrives: a descriptor of its own, so that closing it leaves
// the program's standard input open. Fails with "Cannot open file %s", naming it `name`, when the
// program has none.
FileHandle OpenStandardInput(const std::string& name);

// The file's size when asked; 0 when it cannot be told.
std::size_t FileSize(const FileHandle& file);

// Reads up to `size` bytes into `destination`, at most kLargestTransfer; gives the number read,
// 0 at the file's end. Fails with "Cannot open file %s" when reading fails, as the open would
// have: the text would otherwise be silently cut short.
std::size_t ReadSome(
    const FileHandle& file, char* destination, std::size_t size, const std::string& fileName);

// Reads as ReadSome does, from `offset` in the file, wherever reading the file stands.
std::size_t ReadSomeAt(const FileHandle& file, char* destination, std::size_t size,
    std::size_t offset, const std::string& fileName);

// Reads the file from its start, a piece of at most `pieceSize` bytes at a time, and gives each
// piece to `take` until `take` returns false or the file ends. Fails as OpenForLoading and
// ReadSome do.
void ReadPieces(const std::string& fileName, std::size_t pieceSize,
    const std::function<bool(std::string_view piece)>& take);

} // namespace plenmor::detail
