/*
 * Exercises CacheFile on real files in temporary folders: reads at any offset, in-place float
 * writes, opening, closing and failure. Much of it turns on the end flag, which describes the
 * latest read and which a write leaves alone, so the order of calls within a test matters. Bytes
 * missing past the end read as zeros instead of failing, while negative offsets and platform
 * failures surface as CacheErrorKind values. Tests that check what reached the disk reread the
 * file by a separate route, and the failure tests put a FailingFileSystem under the same calls.
 */
#include "model/cache_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <random>

#include "model/cache_error.h"
#include "tests/support/cache_builder.h"
#include "tests/support/cache_error_kind.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/temp_file.h"

namespace zelmora {
namespace {

using test::cacheErrorKind;
using test::TempDir;

struct ReadCase {
  const char* what;
  std::int32_t offset;
  std::int32_t count;
  std::string expected;
  bool atEnd;
};

// The file is 01 02 03 04 34 12: six bytes, the last two the low half of 0x1234.
class ReadRule : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRule, ZeroFillsPastTheEndAndSetsTheEndFlag) {
  const ReadCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.write("cache.bin", std::string("\x01\x02\x03\x04\x34\x12", 6));
  CacheFile file = CacheFile::openRead(path);
  EXPECT_EQ(file.readBytes(c.offset, c.count), c.expected);
  EXPECT_EQ(file.atEnd(), c.atEnd);
}

// The flag is set when offset + count passes the length of 6: 4 + 4 = 8 sets it, 2 + 4 = 6 does
// not. A read of zero bytes has its own rule: set at offset 6, clear at 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRule,
    ::testing::Values(
        ReadCase{"last two bytes and two past the end", 4, 4, std::string("\x34\x12\0\0", 4), true},
        ReadCase{"four bytes ending at the end", 2, 4, "\x03\x04\x34\x12", false},
        ReadCase{"whole file", 0, 6, std::string("\x01\x02\x03\x04\x34\x12", 6), false},
        ReadCase{"zero bytes at the end", 6, 0, "", true},
        ReadCase{"zero bytes before the end", 5, 0, "", false},
        ReadCase{"far past the end", 106, 4, std::string(4, '\0'), true},
        ReadCase{"one byte past the end", 5, 2, std::string("\x12\0", 2), true}),
    test::CaseName());

TEST(CacheFile, DecodesLittleEndianIntegersWithMissingHighBytesAsZero) {
  TempDir dir;
  const std::string path = dir.write("cache.bin", std::string("\x01\x02\x03\x04\x34\x12", 6));
  CacheFile file = CacheFile::openRead(path);
  EXPECT_FALSE(file.atEnd());
  // Only 34 12 remain at offset 4, so the two high bytes are zero and the flag goes up; the next
  // read, from 2 to 6, fits exactly and clears it again.
  EXPECT_EQ(file.readInt32(4), 0x1234);
  EXPECT_TRUE(file.atEnd());
  EXPECT_EQ(file.readInt32(2), 0x12340403);
  EXPECT_FALSE(file.atEnd());
  EXPECT_EQ(file.readInt32(0), 0x04030201);
}

TEST(CacheFile, NegativeOffsetsFailEveryOperation) {
  TempDir dir;
  const std::string path = dir.write("cache.bin", std::string(16, 'x'));
  CacheFile file = CacheFile::openReadWrite(path);
  EXPECT_EQ(cacheErrorKind([&] { (void)file.readInt32(-1); }), CacheErrorKind::NegativeOffset);
  EXPECT_EQ(cacheErrorKind([&] { (void)file.readFloat32(-4); }), CacheErrorKind::NegativeOffset);
  EXPECT_EQ(cacheErrorKind([&] { (void)file.readBytes(-1, 0); }), CacheErrorKind::NegativeOffset);
  EXPECT_EQ(cacheErrorKind([&] { file.writeFloat32(-1, 1.0f); }), CacheErrorKind::NegativeOffset);
  EXPECT_EQ(test::readWholeFile(path), std::string(16, 'x'));
}

TEST(CacheFile, AHugeCountSetsTheFlagButKeepsOnlyWhatWasAskedFor) {
  TempDir dir;
  const std::string path = dir.write("cache.bin", "abcdefgh");
  CacheFile file = CacheFile::openRead(path);
  // The second argument is the length the flag is judged by, the third caps the bytes returned. 2
  // + 0x7fffffff does not fit in 32 signed bits, so the sum needs a wider type; 2 + 6 = 8 stops
  // exactly at the end.
  EXPECT_EQ(file.readBytes(2, 0x7fffffff, 3), "cde");
  EXPECT_TRUE(file.atEnd());
  EXPECT_EQ(file.readBytes(2, 6, 3), "cde");
  EXPECT_FALSE(file.atEnd());
}

TEST(CacheFile, WritesKeepBitPatternsAndTheFileLength) {
  // Besides 1.5 these are quiet and signalling NaNs, infinities, subnormals and negative zero.
  // They are compared as integers because a NaN is unequal to itself and -0 equals 0.
  const std::uint32_t patterns[] = {0x3fc00000, 0x7fc00000, 0xffc00000, 0x7f800001, 0xff812345,
                                    0x7f800000, 0xff800000, 0x00000001, 0x807fffff, 0x80000000};
  TempDir dir;
  const std::string original(64, '\x5a');
  const std::string path = dir.write("cache.bin", original);
  std::string expected = original;
  {
    CacheFile file = CacheFile::openReadWrite(path);
    // Starting at 3 and stepping by 5 gives aligned and unaligned offsets and leaves one 0x5a byte
    // between writes, which would reveal a write wider than four bytes. The last one covers 48 to
    // 51, inside the 64 bytes.
    std::int32_t offset = 3;
    for (const std::uint32_t bits : patterns) {
      file.writeFloat32(offset, std::bit_cast<float>(bits));
      EXPECT_EQ(std::bit_cast<std::uint32_t>(file.readFloat32(offset)), bits);
      expected.replace(static_cast<std::size_t>(offset), 4, test::bitsBytes(bits));
      offset += 5;
    }
  }
  EXPECT_EQ(test::readWholeFile(path), expected);
}

TEST(CacheFile, AWriteDoesNotTouchTheEndFlag) {
  TempDir dir;
  const std::string path = dir.write("cache.bin", std::string(8, '\0'));
  CacheFile file = CacheFile::openReadWrite(path);
  (void)file.readInt32(6);
  // 6 + 4 = 10 passes the 8 bytes, so there is a raised flag for the write to preserve.
  ASSERT_TRUE(file.atEnd());
  file.writeFloat32(0, 2.0f);
  EXPECT_TRUE(file.atEnd());
}

TEST(CacheFile, AWritePastTheEndExtendsTheFileWithZeros) {
  TempDir dir;
  const std::string path = dir.write("cache.bin", "abcd");
  {
    CacheFile file = CacheFile::openReadWrite(path);
    file.writeFloat32(10, 1.5f);
    EXPECT_EQ(file.readFloat32(10), 1.5f);
    EXPECT_FALSE(file.atEnd());
    EXPECT_EQ(file.readBytes(4, 6), std::string(6, '\0'));
  }
  // The file grows to 10 + 4 = 14 bytes. 1.5f is 00 00 c0 3f on disk, so the eight zeros are the
  // six of the gap and the two low bytes of the float.
  EXPECT_EQ(test::readWholeFile(path), std::string("abcd\0\0\0\0\0\0\0\0\xc0\x3f", 14));
}

TEST(CacheFile, ReadsAfterAWriteSeeTheNewBytes) {
  TempDir dir;
  const std::string path = dir.write("cache.bin", std::string(32, '\0'));
  CacheFile file = CacheFile::openReadWrite(path);
  // Reading first gives any buffer the old bytes, which the write then has to replace.
  EXPECT_EQ(file.readInt32(8), 0);
  file.writeFloat32(8, std::bit_cast<float>(0x11223344u));
  EXPECT_EQ(file.readInt32(8), 0x11223344);
}

// Jumps, walks that step forward a record at a time, and reads longer than any window, mixed.
TEST(CacheFile, ServesJumpsWalksAndLongReadsOfALargeFileExactly) {
  std::mt19937 random(7);
  std::string content(1536 * 1024, '\0');
  for (char& byte : content) {
    byte = static_cast<char>(random());
  }
  TempDir dir;
  const std::string path = dir.write("cache.bin", content);
  CacheFile file = CacheFile::openRead(path);
  const auto length = static_cast<std::int32_t>(content.size());
  const auto expectRead = [&](std::int32_t offset, std::int32_t count) {
    std::string expected(static_cast<std::size_t>(count), '\0');
    // Past the end the whole expectation stays zero; without this guard, length - offset could be
    // negative and replace would throw on a position beyond the content.
    if (offset < length) {
      const auto available = static_cast<std::size_t>(std::min(count, length - offset));
      expected.replace(0, available, content, static_cast<std::size_t>(offset), available);
    }
    if (count == 4) {
      std::int32_t word = 0;
      std::memcpy(&word, expected.data(), 4);
      ASSERT_EQ(file.readInt32(offset), word) << "offset " << offset;
    } else {
      ASSERT_EQ(file.readBytes(offset, count), expected)
          << "offset " << offset << " count " << count;
    }
    ASSERT_EQ(file.atEnd(),
              std::int64_t{offset} + count > length || (count == 0 && offset >= length));
  };
  std::uniform_int_distribution<std::int32_t> offsets(0, length + 64);
  std::uniform_int_distribution<std::int32_t> counts(0, 700 * 1024);
  std::uniform_int_distribution<std::int32_t> steps(1, 200);
  for (int i = 0; i < 300; ++i) {
    std::int32_t offset = offsets(random);
    expectRead(offset, i % 3 == 0 ? counts(random) : 4);
    for (int field = 0; field < 2000 && offset < length + 8; ++field) {
      offset += steps(random);
      expectRead(offset, 4);
    }
  }
}

TEST(CacheFile, AFileShortenedByAnotherProgramReadsAsZeroPastItsNewEnd) {
  TempDir dir;
  const std::string path = dir.write("cache.bin", std::string(600 * 1024, '\x77'));
  CacheFile file = CacheFile::openRead(path);
  EXPECT_EQ(file.readInt32(0), 0x77777777);
  // 500 KiB lay inside the file at opening but lies past the new length of 1024, so a length
  // remembered from the opening must not turn this read into an error.
  std::filesystem::resize_file(path, 1024);
  EXPECT_EQ(file.readInt32(500 * 1024), 0);
}

TEST(CacheFile, TwoReadingOpeningsOfOneFileAreIndependent) {
  TempDir dir;
  const std::string path = dir.write("cache.bin", "0123456789");
  CacheFile first = CacheFile::openRead(path);
  CacheFile second = CacheFile::openRead(path);
  (void)first.readInt32(8);
  (void)second.readInt32(0);
  EXPECT_TRUE(first.atEnd());
  EXPECT_FALSE(second.atEnd());
  EXPECT_EQ(first.readBytes(0, 2), "01");
  EXPECT_EQ(second.readBytes(6, 2), "67");
}

TEST(CacheFile, OpeningsThatCannotBeMadeCreateNothing) {
  TempDir dir;
  const std::string missing = (dir.path() / "missing.bin").string();
  const std::string fifo = (dir.path() / "pipe.bin").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so a plain blocking open
  // would hang the test here.
  for (const std::string& path : {missing, dir.path().string(), fifo}) {
    EXPECT_EQ(cacheErrorKind([&] { (void)CacheFile::openRead(path); }), CacheErrorKind::CannotOpen)
        << path;
    EXPECT_EQ(cacheErrorKind([&] { (void)CacheFile::openReadWrite(path); }),
              CacheErrorKind::CannotOpen)
        << path;
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(CacheFile, AFileWithoutReadPermissionCannotBeOpened) {
  if (::geteuid() == 0) {
    GTEST_SKIP() << "root reads every file";
  }
  TempDir dir;
  const std::string path = dir.write("cache.bin", "abcd");
  std::filesystem::permissions(path, std::filesystem::perms::none);
  EXPECT_EQ(cacheErrorKind([&] { (void)CacheFile::openRead(path); }), CacheErrorKind::CannotOpen);
}

TEST(CacheFile, PlatformFailuresBecomeIoErrorsAndCloseTheFile) {
  TempDir dir;
  const std::string path = dir.write("cache.bin", std::string(16, '\0'));
  using Call = test::FailingFileSystem::Call;
  for (const Call call : {Call::Read, Call::Write, Call::Sync, Call::Length}) {
    test::FailingFileSystem fileSystem;
    fileSystem.failCall(call, 0);
    // The lambda goes through opening, read, write and sync, so whichever call is set to fail gets
    // its turn. The exception unwinds file, and the count of open files afterwards shows that
    // nothing stayed open.
    EXPECT_EQ(cacheErrorKind([&] {
                CacheFile file = CacheFile::openReadWrite(path, fileSystem);
                (void)file.readInt32(0);
                file.writeFloat32(0, 1.0f);
                file.sync();
              }),
              CacheErrorKind::IoError);
    EXPECT_EQ(fileSystem.openFiles(), 0);
  }
}

// A broken file system may answer a read or write inside the file with 0 bytes and no error;
// looping on it would hang the save or the walk for ever.
TEST(CacheFile, PlatformCallsThatMakeNoProgressAreIoErrors) {
  TempDir dir;
  const std::string bytes = "0123456789abcdef";
  const std::string path = dir.write("cache.bin", bytes);
  using Call = test::FailingFileSystem::Call;
  for (const Call call : {Call::Read, Call::Write}) {
    test::FailingFileSystem fileSystem;
    fileSystem.stopProgress(call);
    // Here file outlives the lambda. In the Read round the exception leaves before the write; in
    // the Write round the write itself makes no progress, so the old bytes must still be there
    // after both.
    CacheFile file = CacheFile::openReadWrite(path, fileSystem);
    EXPECT_EQ(cacheErrorKind([&] {
                (void)file.readInt32(4);
                file.writeFloat32(8, 1.0f);
              }),
              CacheErrorKind::IoError);
  }
  EXPECT_EQ(test::readWholeFile(path), bytes);
}

TEST(CacheFile, CloseEndsTheOpening) {
  TempDir dir;
  const std::string path = dir.write("cache.bin", "abcd");
  const int before = test::openDescriptorCount();
  CacheFile file = CacheFile::openRead(path);
  EXPECT_EQ(test::openDescriptorCount(), before + 1);
  // Closed explicitly while file is still in scope, so the drop in the count comes from close and
  // not from the destructor.
  file.close();
  EXPECT_EQ(test::openDescriptorCount(), before);
}

}  // namespace
}  // namespace zelmora
