// The cache.bin records: every offset and capacity of the format, named once.
#pragma once

#include <array>
#include <cstdint>

namespace zelmora::format {

// Bytes 0..11 are never interpreted; the first part record follows them.
inline constexpr std::int32_t kHeaderSize = 12;

// Every record starts with its int32 size, then its int32 name length, then the name.
inline constexpr std::int32_t kSizeFieldOffset = 0;
inline constexpr std::int32_t kNameLengthFieldOffset = 4;
inline constexpr std::int32_t kNameOffset = 8;

inline constexpr std::int32_t kValueSize = 4;

inline constexpr int kPartValueCount = 19;
inline constexpr std::int32_t kPartValueBlockSize = kPartValueCount * kValueSize;  // 76
// Two uninterpreted bytes sit between a part's values and its first object record.
inline constexpr std::int32_t kPartGapSize = 2;
inline constexpr std::int32_t kFirstObjectOffset = kPartValueBlockSize + kPartGapSize;  // 78

inline constexpr int kObjectValueCount = 14;
inline constexpr std::int32_t kObjectValueBlockSize = kObjectValueCount * kValueSize;  // 56
// Slot 10 of an object is a separator: read with the block, never written.
inline constexpr int kSeparatorSlot = 10;

// The slots a save writes, in the order it writes them: all of a part's, and an object's but
// its separator.
inline constexpr std::array<int, kPartValueCount> kPartSavedSlots{
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
inline constexpr std::array<int, kObjectValueCount - 1> kObjectSavedSlots{0, 1, 2, 3,  4,  5, 6,
                                                                          7, 8, 9, 11, 12, 13};

// The part table holds the parts plus the end entry; an object list has the same bound.
inline constexpr int kPartTableCapacity = 3001;
inline constexpr int kObjectListCapacity = 3001;
// The counting walk lets a count reach this value and stops there.
inline constexpr int kObjectCountLimit = 1001;

// Name bytes kept per record. The list shows a name only up to its first zero byte and the
// editor never writes names, so a longer prefix would only cost memory on damaged files.
inline constexpr std::int32_t kNameBytesHeld = 1024;

}  // namespace zelmora::format
