// Record files: the stream format, round trips, the strict reader on bad input, damaged files kept aside.
#include "platform/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <typeinfo>

#include "platform/log.h"
#include "player/user_data.h"
#include "progression/maps/map_manager.h"
#include "services/game_config_model.h"
#include "support/log_capture.h"
#include "support/no_free_descriptors.h"

namespace tw {

// Records that use every kind of member the codec offers.
enum class Kind : int32_t { plain = 0, fancy = 1, odd = 7 };

struct Book {
  std::string title;
  int32_t pages = 0;
  bool operator==(const Book&) const = default;
};

struct Shelf {
  int32_t id = 0;
  std::string name;
  std::vector<int32_t> counts;
  std::vector<std::string> tags;
  std::vector<Book> books;
  std::optional<Book> pinned;
  Kind kind = Kind::plain;
  float weight = 2.5f;
  int64_t serial = 0;
  bool open = false;
  double ratio = 0;
  std::vector<int64_t> bigs;
  std::vector<float> floats;
  std::vector<double> doubles;
  std::vector<int32_t> moreCounts;
  Book cover;
  bool operator==(const Shelf&) const = default;
};

inline const RecordDesc& RecordDescOf(RecordTag<Book>) {
  static const RecordDesc d =
      RecordLayout<Book>("Book").Field("title", &Book::title).Field("pages", &Book::pages);
  return d;
}

inline const RecordDesc& RecordDescOf(RecordTag<Shelf>) {
  static const RecordDesc d = RecordLayout<Shelf>("Shelf")
                                  .Field("id", &Shelf::id)
                                  .Field("name", &Shelf::name)
                                  .Field("counts", &Shelf::counts)
                                  .Field("tags", &Shelf::tags)
                                  .Field("books", &Shelf::books)
                                  .Field("pinned", &Shelf::pinned)
                                  .Field("kind", &Shelf::kind, "Kind")
                                  .Field("weight", &Shelf::weight)
                                  .Field("serial", &Shelf::serial)
                                  .Field("open", &Shelf::open)
                                  .Field("ratio", &Shelf::ratio)
                                  .Field("bigs", &Shelf::bigs)
                                  .Field("floats", &Shelf::floats)
                                  .Field("doubles", &Shelf::doubles)
                                  .Field("moreCounts", &Shelf::moreCounts)
                                  .Field("cover", &Shelf::cover);
  return d;
}

// Two records with the same class name and member name but another member type or nested class.
struct ProbeInt {
  int32_t n = 0;
  ManInfo who;
};
struct ProbeText {
  std::string n;
  BattleInfo who;
};
inline const RecordDesc& RecordDescOf(RecordTag<ProbeInt>) {
  static const RecordDesc d =
      RecordLayout<ProbeInt>("Probe").Field("n", &ProbeInt::n).Field("who", &ProbeInt::who);
  return d;
}
inline const RecordDesc& RecordDescOf(RecordTag<ProbeText>) {
  static const RecordDesc d =
      RecordLayout<ProbeText>("Probe").Field("n", &ProbeText::n).Field("who", &ProbeText::who);
  return d;
}

// A later build of the player record: some of today's members and more of its own.
enum class Mood : int32_t { calm = 0, glad = 3 };
struct Pet {
  std::string name;
  int32_t level = 0;
  bool operator==(const Pet&) const = default;
};
struct LaterManInfo {
  int32_t ID = 0;
  std::string Name;
  std::string title;
  bool operator==(const LaterManInfo&) const = default;
};
struct LaterUser {
  std::string id;
  int32_t recallCount = 0;
  int64_t gems = 0;
  std::string nickname;
  Pet pet;
  Mood mood = Mood::calm;
  std::vector<int32_t> scores;
  std::vector<Pet> pets;
  std::optional<Pet> none;
  double ratio = 0;
  LaterManInfo myInfo;
  bool operator==(const LaterUser&) const = default;
};
inline const RecordDesc& RecordDescOf(RecordTag<Pet>) {
  static const RecordDesc d =
      RecordLayout<Pet>("Pets.Pet").Field("name", &Pet::name).Field("level", &Pet::level);
  return d;
}
inline const RecordDesc& RecordDescOf(RecordTag<LaterManInfo>) {
  static const RecordDesc d = RecordLayout<LaterManInfo>("ManInfo")
                                  .Field("ID", &LaterManInfo::ID)
                                  .Field("Name", &LaterManInfo::Name)
                                  .Field("title", &LaterManInfo::title);
  return d;
}
inline const RecordDesc& RecordDescOf(RecordTag<LaterUser>) {
  static const RecordDesc d = RecordLayout<LaterUser>("Later.UserData")
                                  .Field("id", &LaterUser::id)
                                  .Field("gems", &LaterUser::gems)
                                  .Field("recallCount", &LaterUser::recallCount)
                                  .Field("nickname", &LaterUser::nickname)
                                  .Field("pet", &LaterUser::pet)
                                  .Field("mood", &LaterUser::mood, "Later.Mood")
                                  .Field("scores", &LaterUser::scores)
                                  .Field("pets", &LaterUser::pets)
                                  .Field("none", &LaterUser::none)
                                  .Field("ratio", &LaterUser::ratio)
                                  .Field("myInfo", &LaterUser::myInfo);
  return d;
}

namespace {

constexpr char kLib[] = "Assembly-CSharp, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";
constexpr char kCorlib[] = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// Bytes written by hand from the format description.
struct Bytes {
  std::string s;
  Bytes& u8(uint8_t v) {
    s.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& i32(int32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
    return *this;
  }
  Bytes& i64(int64_t v) {
    for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
    return *this;
  }
  Bytes& lps(std::string_view v) {  // length as 7-bit groups, low first
    size_t n = v.size();
    do {
      u8(static_cast<uint8_t>((n & 0x7f) | (n > 0x7f ? 0x80 : 0)));
      n >>= 7;
    } while (n);
    s.append(v);
    return *this;
  }
  Bytes& raw(std::string_view v) {
    s.append(v);
    return *this;
  }
  Bytes& header() { return u8(0).i32(1).i32(-1).i32(1).i32(0); }
  Bytes& library(int32_t id, std::string_view name = kLib) { return u8(12).i32(id).lps(name); }
};

std::string ListOf(std::string_view arg, std::string_view assembly) {
  return "System.Collections.Generic.List`1[[" + std::string(arg) + ", " + std::string(assembly) + "]]";
}

// ManInfo {ID 7, Name "Ann", Avatar 2, Frame 1}: header, library, class with member types, message end.
std::string HandManInfo() {
  Bytes b;
  b.header().library(2);
  b.u8(5).i32(1).lps("ManInfo").i32(4).lps("ID").lps("Name").lps("Avatar").lps("Frame");
  b.u8(0).u8(1).u8(0).u8(0);  // Primitive, String, Primitive, Primitive
  b.u8(8).u8(8).u8(8);        // Int32 for the three primitives
  b.i32(2);                   // library
  b.i32(7).u8(6).i32(3).lps("Ann").i32(2).i32(1);
  b.u8(11);
  return b.s;
}

struct TempDir {
  std::filesystem::path path;
  TempDir() {
    std::string t = (std::filesystem::temp_directory_path() / "tw-record-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  std::string File(const std::string& name) const { return (path / name).string(); }
};

using testing::LogCapture;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteAll(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

UserData SampleUser() {
  UserData u;
  u.id = "fb-1234";
  u.platform = "";
  u.recallCount = 3;
  u.autoTipCount = -1;
  u.exchangeCount = 2147483647;
  u.rewardProgress = 17;
  u.installVersion = "1.5.0";
  u.isRemoveAds = true;
  u.isAppleLogged = true;
  u.myInfo = {99, "Zoë ✓", 4, 2};
  u.battleInfo = {1234, 0};
  return u;
}

Shelf SampleShelf() {
  Shelf s;
  s.id = -5;
  s.name = "same";
  s.counts = {1, -2, 3};
  s.tags = {"same", "", "other", "same"};  // repeats go by reference
  s.books = {{"A", 10}, {"B", 20}, {"same", 30}};
  s.pinned = Book{"P", 1};
  s.kind = Kind::odd;
  s.weight = -0.125f;
  s.serial = -9000000000LL;
  s.open = true;
  s.ratio = 3.141592653589793;
  s.bigs = {INT64_MIN, 0, INT64_MAX};
  s.floats = {1.5f, -0.f};
  s.doubles = {1e300};
  s.moreCounts = {};
  s.cover = {"C", 7};
  return s;
}

TEST(RecordFileTest, WritesTheStreamTheFormatDescribes) {
  ManInfo m{7, "Ann", 2, 1};
  EXPECT_EQ(RecordFile::Encode(m), HandManInfo());
  ManInfo back;
  std::string error;
  ASSERT_TRUE(RecordFile::Decode(HandManInfo(), back, &error)) << error;
  EXPECT_EQ(back, m);
}

TEST(RecordFileTest, ReadsAHandAssembledStreamWithTheFormatsOtherForms) {
  const std::string booksList = ListOf("Book", kLib);
  const std::string countsList = ListOf("System.Int32", kCorlib);
  const std::string tagsList = ListOf("System.String", kCorlib);
  Bytes b;
  b.header().library(2);
  // Root: members in another order, one unknown ("legacy"), several missing.
  b.u8(5).i32(1).lps("Shelf").i32(8);
  for (auto n : {"kind", "name", "legacy", "books", "id", "counts", "tags", "pinned"}) b.lps(n);
  b.u8(4).u8(1).u8(0).u8(4).u8(0).u8(3).u8(3).u8(4);
  b.lps("Kind").i32(2).u8(9).lps(booksList).i32(2).u8(8).lps(countsList).lps(tagsList).lps("Book").i32(2);
  b.i32(2);
  b.u8(5).i32(7).lps("Kind").i32(1).lps("value__").u8(0).u8(8).i32(2).i32(1);  // inline enum
  b.u8(6).i32(3).lps("Top shelf");
  b.i64(123456789012);
  b.u8(9).i32(6);
  b.i32(42);
  b.u8(9).i32(4);
  b.u8(9).i32(5);
  b.u8(10);  // pinned: null
  // A list of records declared as a game-library class, listed before the earlier-referenced lists.
  b.u8(5).i32(6).lps(booksList).i32(3).lps("_items").lps("_size").lps("_version");
  b.u8(4).u8(0).u8(0).lps("Book[]").i32(2).u8(8).u8(8).i32(2);
  b.u8(9).i32(8).i32(2).i32(7);
  // List<string>: capacity 4, size 3, a shared string, a null, a run of one null.
  b.u8(4).i32(5).lps(tagsList).i32(3).lps("_items").lps("_size").lps("_version");
  b.u8(6).u8(0).u8(0).u8(8).u8(8);
  b.u8(9).i32(9).i32(3).i32(3);
  // List<int>: capacity 4, size 2.
  b.u8(4).i32(4).lps(countsList).i32(3).lps("_items").lps("_size").lps("_version");
  b.u8(7).u8(0).u8(0).u8(8).u8(8).u8(8);
  b.u8(9).i32(10).i32(2).i32(5);
  // Book[] as a general array: two references and a null.
  b.u8(7).i32(8).u8(0).i32(1).i32(3).u8(4).lps("Book").i32(2);
  b.u8(9).i32(11).u8(9).i32(12).u8(10);
  b.u8(17).i32(9).i32(4).u8(6).i32(13).lps("a").u8(9).i32(3).u8(10).u8(13).u8(1);
  b.u8(15).i32(10).i32(4).u8(8).i32(5).i32(9).i32(0).i32(0);
  b.u8(5).i32(11).lps("Book").i32(2).lps("title").lps("pages").u8(1).u8(0).u8(8).i32(2);
  b.u8(6).i32(14).lps("Dune").i32(274);
  b.library(30, "Other, Version=1.0.0.0");         // libraries may appear between any two records
  b.u8(1).i32(12).i32(11).u8(9).i32(14).i32(100);  // same layout as object 11
  b.u8(11);
  b.raw("\xDE\xAD\xBE\xEF");  // whatever follows the message end is ignored

  Shelf s;
  s.pinned = Book{"x", 1};
  std::string error;
  ASSERT_TRUE(RecordFile::Decode(b.s, s, &error)) << error;
  EXPECT_EQ(s.id, 42);
  EXPECT_EQ(s.name, "Top shelf");
  EXPECT_EQ(s.kind, Kind::fancy);
  EXPECT_EQ(s.weight, 2.5f);  // missing: default kept
  EXPECT_EQ(s.counts, (std::vector<int32_t>{5, 9}));
  EXPECT_EQ(s.tags, (std::vector<std::string>{"a", "Top shelf", ""}));
  EXPECT_EQ(s.books, (std::vector<Book>{{"Dune", 274}, {"Dune", 100}}));
  EXPECT_FALSE(s.pinned.has_value());
}

TEST(RecordFileTest, ReadsAPlayerRecordWrittenByAnotherImplementation) {
  // A .NET runtime's own serializer wrote this for UserData {id "cs-1", recallCount 11,
  // installVersion "1.4.6", isLogged, myInfo.Name "Sharp", myInfo.Frame 3, rankScore 77}.
  const std::string hex =
      "0001000000ffffffff01000000000000000c0200000046417373656d626c792d4353686172702c2056657273696f6e3d"
      "302e302e302e302c2043756c747572653d6e65757472616c2c205075626c69634b6579546f6b656e3d6e756c6c050100"
      "00000855736572446174610d00000002696408706c6174666f726d0b726563616c6c436f756e740c6175746f54697043"
      "6f756e740d65786368616e6765436f756e740e72657761726450726f67726573730e696e7374616c6c56657273696f6e"
      "0b697352656d6f76654164730f6973476966745075726368617365640869734c6f676765640d69734170706c654c6f67"
      "676564066d79496e666f0a626174746c65496e666f010100000000010000000004040808080801010101074d616e496e"
      "666f020000000a426174746c65496e666f020000000200000006030000000463732d310604000000000b000000060000"
      "000600000000000000060500000005312e342e3600000100090600000009070000000506000000074d616e496e666f04"
      "000000024944044e616d6506417661746172054672616d65000100000808080200000000000000060800000005536861"
      "7270000000000300000005070000000a426174746c65496e666f020000000972616e6b53636f72650c626174746c6554"
      "69636b657400000808020000004d000000020000000b";
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  UserData u;
  std::string error;
  ASSERT_TRUE(RecordFile::Decode(bytes, u, &error)) << error;
  UserData expected;
  expected.id = "cs-1";
  expected.recallCount = 11;
  expected.installVersion = "1.4.6";
  expected.isLogged = true;
  expected.myInfo = {0, "Sharp", 0, 3};
  expected.battleInfo = {77, 2};
  EXPECT_EQ(u, expected);
  EXPECT_EQ(RecordFile::Encode(u), bytes);  // and ours is byte for byte the same stream
}

TEST(RecordFileTest, EveryRecordRoundTrips) {
  auto check = [](const auto& record) {
    using T = std::decay_t<decltype(record)>;
    const std::string bytes = RecordFile::Encode(record);
    T back{};
    std::string error;
    ASSERT_TRUE(RecordFile::Decode(bytes, back, &error)) << error;
    EXPECT_TRUE(back == record) << typeid(T).name();
    EXPECT_EQ(RecordFile::Encode(back), bytes);  // the writer is deterministic
  };
  check(SampleUser());
  check(UserData{});
  check(ManInfo{-1, "", 0, 0});
  check(BattleInfo{5, 1});
  check(AvatarReward{3, AvatarType::frame, 1});
  check(CommonRewardModel{10, 1, 0, 0, 2, AvatarReward{3, AvatarType::frame, 1}});
  check(CommonRewardModel{});
  check(SampleShelf());
  check(Shelf{});
  check(std::vector<ManInfo>{{1, "a", 2, 3}, {}, {4, "a", 0, 0}});
  check(std::vector<ManInfo>{});
  check(std::vector<std::string>{"x", "", "x"});
  check(std::vector<int32_t>{5, -1});
}

TEST(RecordFileTest, ClassesMatchByNameInAnyNamespaceOrAssembly) {
  const std::string lib = "Game, Version=2.0.0.0, Culture=neutral, PublicKeyToken=null";
  const std::string booksList = ListOf("Tilewright.Items+Book", lib);
  auto shelf = [&](std::string_view rootName) {
    Bytes b;
    b.header().library(2, lib);
    b.u8(5).i32(1).lps(rootName).i32(3).lps("kind").lps("books").lps("id");
    b.u8(4).u8(3).u8(0).lps("Tilewright.Kind").i32(2).lps(booksList).u8(8).i32(2);
    b.u8(5).i32(3).lps("Tilewright.Kind").i32(1).lps("value__").u8(0).u8(8).i32(2).i32(7);
    b.u8(9).i32(4).i32(5);
    b.u8(4).i32(4).lps(booksList).i32(3).lps("_items").lps("_size").lps("_version");
    b.u8(4).u8(0).u8(0).lps("Tilewright.Items+Book[]").i32(2).u8(8).u8(8);
    b.u8(9).i32(5).i32(1).i32(1);
    b.u8(7).i32(5).u8(0).i32(1).i32(1).u8(4).lps("Tilewright.Items+Book").i32(2).u8(9).i32(6);
    b.u8(5).i32(6).lps("Tilewright.Items+Book").i32(2).lps("title").lps("pages").u8(1).u8(0).u8(8).i32(2);
    b.u8(6).i32(7).lps("Dune").i32(412);
    b.u8(11);
    return b.s;
  };
  Shelf s;
  std::string error;
  ASSERT_TRUE(RecordFile::Decode(shelf("Tilewright.Shelves.Shelf"), s, &error)) << error;
  EXPECT_EQ(s.kind, Kind::odd);
  EXPECT_EQ(s.books, (std::vector<Book>{{"Dune", 412}}));
  EXPECT_EQ(s.id, 5);
  // The name itself still has to match.
  EXPECT_FALSE(RecordFile::Decode(shelf("Tilewright.Shelves.BookShelf"), s, &error));
  EXPECT_NE(error.find("expected class Shelf"), std::string::npos) << error;
}

TEST(RecordFileTest, MembersOfALaterBuildAreKeptAndWrittenBack) {
  LaterUser later;
  later.id = "p-1";
  later.recallCount = 4;
  later.gems = 1LL << 40;
  later.nickname = "p-1";  // shared with id in the stream
  later.pet = {"Rex", 3};
  later.mood = Mood::glad;
  later.scores = {10, 20};
  later.pets = {{"A", 1}, {"B", 2}};
  later.ratio = 0.25;
  later.myInfo = {9, "Kim", "Captain"};
  const std::string written = RecordFile::Encode(later);

  UserData u;
  std::string error;
  ASSERT_TRUE(RecordFile::Decode(written, u, &error)) << error;
  EXPECT_EQ(u.id, "p-1");
  EXPECT_EQ(u.recallCount, 4);
  EXPECT_EQ(u.myInfo.ID, 9);
  EXPECT_EQ(u.myInfo.Name, "Kim");
  EXPECT_EQ(u.otherMembers.size(), 8u);  // gems, nickname, pet, mood, scores, pets, none, ratio
  EXPECT_EQ(u.myInfo.otherMembers.size(), 1u);
  EXPECT_TRUE(u.battleInfo.otherMembers.empty());

  // This build changes what it knows; the later build reads all of its own back.
  u.recallCount = 5;
  u.myInfo.Name = "Lee";
  const std::string again = RecordFile::Encode(u);
  LaterUser back;
  ASSERT_TRUE(RecordFile::Decode(again, back, &error)) << error;
  LaterUser expected = later;
  expected.recallCount = 5;
  expected.myInfo.Name = "Lee";
  EXPECT_EQ(back, expected);
  // And a second round through this build changes nothing more.
  UserData u2;
  ASSERT_TRUE(RecordFile::Decode(again, u2, &error)) << error;
  EXPECT_EQ(u2, u);
  EXPECT_EQ(RecordFile::Encode(u2), again);
}

TEST(RecordFileTest, UnknownMembersInTheFormatsOtherFormsSurviveAWrite) {
  Bytes b;
  b.header().library(2).library(3, "Other, Version=1.0.0.0");
  // ManInfo without member types: every value is a record of its own.
  b.u8(3).i32(1).lps("ManInfo").i32(7);
  for (auto n : {"ID", "Name", "legacyChar", "legacyDecimal", "bag", "grid", "chars"}) b.lps(n);
  b.i32(2);
  b.u8(8).u8(8).i32(7);                      // ID
  b.u8(6).i32(4).lps("Ann");                 // Name
  b.u8(8).u8(3).raw("\xc3\xa9");             // a Char
  b.u8(8).u8(5).lps("1.5");                  // a Decimal
  b.u8(9).i32(5).u8(9).i32(6).u8(9).i32(7);  // bag, grid, chars
  // bag: an object array with a string, a run of 300 nulls, a boxed number, two objects of one class
  // from another library (the second by its layout's id) and trailing nulls.
  b.u8(16).i32(5).i32(306);
  b.u8(9).i32(4).u8(14).i32(300).u8(8).u8(9).i64(-3).u8(9).i32(8);
  b.u8(5).i32(9).lps("Other.Tag").i32(1).lps("v").u8(0).u8(8).i32(3).i32(1);  // inline
  b.u8(13).u8(2);
  // grid: a 2 x 2 rectangular array of Int32.
  b.u8(7).i32(6).u8(2).i32(2).i32(2).i32(2).u8(0).u8(8).i32(1).i32(2).i32(3).i32(4);
  // chars: a primitive array of Char.
  b.u8(15).i32(7).i32(2).u8(3).raw("a\xe2\x82\xac");
  b.u8(1).i32(8).i32(9).i32(2);
  b.u8(11);

  ManInfo m;
  std::string error;
  ASSERT_TRUE(RecordFile::Decode(b.s, m, &error)) << error;
  EXPECT_EQ(m.ID, 7);
  EXPECT_EQ(m.Name, "Ann");
  EXPECT_EQ(m.otherMembers.size(), 5u);
  const std::string written = RecordFile::Encode(m);
  ManInfo back;
  ASSERT_TRUE(RecordFile::Decode(written, back, &error)) << error;
  EXPECT_EQ(back, m);  // the kept members compare by what they hold
  EXPECT_EQ(RecordFile::Encode(back), written);
  ManInfo other = m;
  other.otherMembers = {};
  EXPECT_NE(other, m);
}

// ManInfo {7, "Ann", 2, 1} and {8, "Bo", 0, 0} as a whole file: the list, its items, the records.
std::string HandManInfoList() {
  Bytes b;
  b.header().library(2);
  b.u8(4).i32(1).lps(ListOf("ManInfo", kLib)).i32(3).lps("_items").lps("_size").lps("_version");
  b.u8(4).u8(0).u8(0).lps("ManInfo[]").i32(2).u8(8).u8(8);
  b.u8(9).i32(3).i32(2).i32(2);
  b.u8(7).i32(3).u8(0).i32(1).i32(2).u8(4).lps("ManInfo").i32(2).u8(9).i32(4).u8(9).i32(5);
  b.u8(5).i32(4).lps("ManInfo").i32(4).lps("ID").lps("Name").lps("Avatar").lps("Frame");
  b.u8(0).u8(1).u8(0).u8(0).u8(8).u8(8).u8(8).i32(2);
  b.i32(7).u8(6).i32(6).lps("Ann").i32(2).i32(1);
  b.u8(1).i32(5).i32(4).i32(8).u8(6).i32(7).lps("Bo").i32(0).i32(0);
  b.u8(11);
  return b.s;
}

TEST(RecordFileTest, AListIsAWholeFile) {
  const std::vector<ManInfo> rows = {{7, "Ann", 2, 1}, {8, "Bo", 0, 0}};
  EXPECT_EQ(RecordFile::Encode(rows), HandManInfoList());
  std::vector<ManInfo> back;
  std::string error;
  ASSERT_TRUE(RecordFile::Decode(HandManInfoList(), back, &error)) << error;
  EXPECT_EQ(back, rows);

  // Another build's list: its own namespace and assembly, room for four, two used.
  const std::string lib = "Game, Version=2.0.0.0";
  Bytes b;
  b.header().library(2, lib);
  b.u8(4).i32(1).lps(ListOf("Game.Social.ManInfo", lib)).i32(3).lps("_items").lps("_size").lps("_version");
  b.u8(4).u8(0).u8(0).lps("Game.Social.ManInfo[]").i32(2).u8(8).u8(8);
  b.u8(9).i32(3).i32(1).i32(9);
  b.u8(7).i32(3).u8(0).i32(1).i32(4).u8(4).lps("Game.Social.ManInfo").i32(2).u8(9).i32(4).u8(13).u8(3);
  b.u8(5).i32(4).lps("Game.Social.ManInfo").i32(2).lps("Name").lps("Level");
  b.u8(1).u8(0).u8(8).i32(2).u8(6).i32(5).lps("Cy").i32(12);
  b.u8(11);
  ASSERT_TRUE(RecordFile::Decode(b.s, back, &error)) << error;
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].Name, "Cy");
  EXPECT_EQ(back[0].otherMembers.size(), 1u);  // Level

  // A record is not a list, and a list of another class is not ours.
  EXPECT_FALSE(RecordFile::Decode(HandManInfo(), back, &error));
  std::vector<BattleInfo> battles;
  EXPECT_FALSE(RecordFile::Decode(HandManInfoList(), battles, &error));
  EXPECT_NE(error.find("expected a list of BattleInfo"), std::string::npos) << error;

  TempDir dir;
  const std::string path = dir.File("LeaderboardCache.dat");
  ASSERT_TRUE(RecordFile::Save(path, rows));
  back.clear();
  EXPECT_EQ(RecordFile::Load(path, back), LoadResult::Loaded);
  EXPECT_EQ(back, rows);
}

// A class of `count` members named by distinct short byte strings, each member null: well formed,
// about 4 MB for the count the fuzzer found (which the old pairwise name check took 865 s over).
std::string ManyMembers(size_t count, bool repeatLast = false) {
  Bytes b;
  b.header().library(2);
  b.u8(3).i32(1).lps("ManInfo").i32(static_cast<int32_t>(count));
  std::string name;
  for (size_t i = 0; i < count; ++i) {
    size_t n = i;
    name.clear();
    do {  // 1, 2, then 3 bytes: every byte value is allowed in a name
      name.push_back(static_cast<char>(n & 0xff));
      n >>= 8;
    } while (n);
    if (repeatLast && i + 1 == count) name = std::string(1, '\0');
    b.lps(name);
  }
  b.i32(2);
  for (size_t i = 0; i < count; ++i) b.u8(10);
  b.u8(11);
  return b.s;
}

TEST(RecordFileTest, MemberCountsAreBoundedAndNamesCheckedOnce) {
  const std::string found = ManyMembers(838000);
  EXPECT_LT(found.size(), RecordFile::kMaxFileBytes);
  ManInfo m;
  std::string error;
  EXPECT_FALSE(RecordFile::Decode(found, m, &error));
  EXPECT_NE(error.find("838000 members"), std::string::npos) << error;

  // Up to the bound, every name is checked and every unknown member kept (and written back beside
  // ManInfo's four, still within the bound).
  const size_t most = RecordFile::kMaxMembers - 4;
  ASSERT_TRUE(RecordFile::Decode(ManyMembers(most), m, &error)) << error;
  EXPECT_EQ(m.otherMembers.size(), most);
  ManInfo back;
  ASSERT_TRUE(RecordFile::Decode(RecordFile::Encode(m), back, &error)) << error;
  EXPECT_EQ(back.otherMembers, m.otherMembers);
  // More than fit beside ManInfo's own: as many as fit are kept, so the record still saves readably.
  ASSERT_TRUE(RecordFile::Decode(ManyMembers(RecordFile::kMaxMembers), m, &error)) << error;
  EXPECT_EQ(m.otherMembers.size(), most);
  EXPECT_TRUE(RecordFile::Decode(RecordFile::Encode(m), back, &error)) << error;
  EXPECT_FALSE(RecordFile::Decode(ManyMembers(most, true), m, &error));
  EXPECT_NE(error.find("repeated"), std::string::npos) << error;
}

TEST(RecordFileTest, StrictAboutClassesAndMemberTypes) {
  std::string error;
  ManInfo m;
  EXPECT_FALSE(RecordFile::Decode(RecordFile::Encode(SampleUser()), m, &error));
  EXPECT_NE(error.find("expected class ManInfo, found UserData"), std::string::npos) << error;

  ProbeText asText;
  error.clear();
  EXPECT_FALSE(RecordFile::Decode(RecordFile::Encode(ProbeInt{}), asText, &error));
  EXPECT_NE(error.find("Probe.n"), std::string::npos) << error;

  // Same member types, but the nested record is of another class.
  Bytes b;
  b.header().library(2);
  b.u8(5).i32(1).lps("Probe").i32(1).lps("who").u8(4).lps("ManInfo").i32(2).i32(2).u8(9).i32(3);
  b.u8(5).i32(3).lps("ManInfo").i32(0).i32(2).u8(11);
  ProbeInt asInt;
  ASSERT_TRUE(RecordFile::Decode(b.s, asInt, &error)) << error;
  error.clear();
  EXPECT_FALSE(RecordFile::Decode(b.s, asText, &error));
  EXPECT_NE(error.find("expected class BattleInfo, found ManInfo"), std::string::npos) << error;
}

TEST(RecordFileTest, BadStreamsFailWithoutCrashingOrHugeAllocations) {
  const std::string good = RecordFile::Encode(SampleShelf());
  Shelf s;
  // Every truncation fails: the message end is missing.
  for (size_t n = 0; n < good.size(); ++n) EXPECT_FALSE(RecordFile::Decode(good.substr(0, n), s)) << n;
  // Flipped bytes anywhere: either a record comes out or a refusal, never a crash.
  int refused = 0, trials = 0;
  for (size_t i = 0; i < good.size(); ++i) {
    for (uint8_t mask : {0x01, 0x80, 0xff}) {
      std::string bad = good;
      bad[i] = static_cast<char>(bad[i] ^ mask);
      Shelf t;
      ++trials;
      refused += RecordFile::Decode(bad, t) ? 0 : 1;
    }
  }
  EXPECT_GT(refused, trials / 5);

  const std::string intList = ListOf("System.Int32", kCorlib);
  auto withRoot = [&](auto&& values) {  // a Shelf whose only member is a List<int>, then `values`
    Bytes b;
    b.header().library(2);
    b.u8(5).i32(1).lps("Shelf").i32(1).lps("counts").u8(3).lps(intList).i32(2).u8(9).i32(4);
    b.u8(4).i32(4).lps(intList).i32(3).lps("_items").lps("_size").lps("_version");
    b.u8(7).u8(0).u8(0).u8(8).u8(8).u8(8).u8(9).i32(5).i32(1).i32(0);
    values(b);
    return b.s;
  };
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"string length 2^31-1", Bytes().header().u8(12).i32(2).raw("\xff\xff\xff\xff\x07").s},
      {"string length of six bytes", Bytes().header().u8(12).i32(2).raw("\x80\x80\x80\x80\x80\x01").s},
      {"member count 2^31-1", Bytes().header().u8(5).i32(1).lps("Shelf").i32(INT32_MAX).s},
      {"negative member count", Bytes().header().u8(5).i32(1).lps("Shelf").i32(-1).s},
      {"primitive array 2^31-1 long",
       withRoot([](Bytes& b) { b.u8(15).i32(5).i32(INT32_MAX).u8(8).u8(11); })},
      {"object array of nulls 2^31-1 long",
       withRoot([](Bytes& b) { b.u8(16).i32(5).i32(INT32_MAX).u8(14).i32(INT32_MAX).u8(11); })},
      {"null run past the end", withRoot([](Bytes& b) { b.u8(16).i32(5).i32(2).u8(13).u8(3).u8(11); })},
      {"array of 65535 x 65535",
       withRoot([](Bytes& b) { b.u8(7).i32(5).u8(2).i32(2).i32(65535).i32(65535).u8(0).u8(8).u8(11); })},
      {"list size beyond its items", withRoot([](Bytes& b) { b.u8(15).i32(5).i32(0).u8(8).u8(11); })},
      {"items of the wrong type", withRoot([](Bytes& b) { b.u8(15).i32(5).i32(1).u8(9).i64(1).u8(11); })},
      {"reference to nothing", withRoot([](Bytes& b) { b.u8(11); })},
      {"repeated object id", withRoot([](Bytes& b) { b.u8(6).i32(4).lps("x").u8(11); })},
      {"unknown record type", Bytes().header().u8(99).s},
      {"no header", Bytes().u8(11).s},
      {"class layout never defined", Bytes().header().u8(1).i32(1).i32(77).u8(11).s},
      {"nested too deeply",
       [] {
         Bytes b;
         b.header();  // inline objects inside inline objects, far past any real record
         for (int i = 0; i < 200; ++i) b.u8(3).i32(i + 1).lps("Shelf").i32(1).lps("x").i32(2);
         return b.s;
       }()},
      {"self-referencing record",
       [] {
         Bytes b;
         b.header().library(2);
         b.u8(5).i32(1).lps("Shelf").i32(1).lps("cover").u8(4).lps("Book").i32(2).i32(2).u8(9).i32(1).u8(11);
         return b.s;
       }()},
  };
  for (const auto& c : cases) {
    std::string error;
    Shelf t;
    EXPECT_FALSE(RecordFile::Decode(c.bytes, t, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(RecordFileTest, SaveReplacesTheFileWholeAndLoadReadsIt) {
  TempDir dir;
  const std::string path = dir.File("userInfo.dat");
  UserData u = SampleUser();
  WriteAll(path, std::string(4096, 'x'));  // an older, longer file
  ASSERT_TRUE(RecordFile::Save(path, u));
  EXPECT_EQ(ReadAll(path), RecordFile::Encode(u));
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

  UserData back;
  EXPECT_EQ(RecordFile::Load(path, back), LoadResult::Loaded);
  EXPECT_EQ(back, u);

  // A tail behind the message end (as an in-place writer would leave) does not matter.
  WriteAll(path, RecordFile::Encode(u) + std::string(100, '\x07'));
  back = {};
  EXPECT_EQ(RecordFile::Load(path, back), LoadResult::Loaded);
  EXPECT_EQ(back, u);

  LogCapture log;
  back = {};
  EXPECT_EQ(RecordFile::Load(dir.File("none.dat"), back), LoadResult::Missing);
  EXPECT_EQ(back, UserData{});
  EXPECT_TRUE(log.errors.empty());

  EXPECT_FALSE(RecordFile::Save(dir.File("no/such/folder/x.dat"), u));
  EXPECT_EQ(log.errors.size(), 1u);
}

TEST(RecordFileTest, DamagedFilesAreKeptAsideWithOneErrorLine) {
  const std::string good = RecordFile::Encode(SampleUser());
  std::string flipped = good;
  flipped[good.find("UserData")] ^= 0x20;  // "userData": another class
  std::string hugeLength = good;
  hugeLength.replace(good.find("\x08UserData"), 1, "\xff\xff\xff\xff\x07");
  std::string hugeCount = good;
  hugeCount.replace(good.find("UserData") + 8, 4, "\xff\xff\xff\x7f");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"empty", ""},
      {"truncated", good.substr(0, good.size() / 2)},
      {"truncated by one byte", good.substr(0, good.size() - 1)},
      {"flipped byte", flipped},
      {"header flipped", std::string("\xff") + good.substr(1)},
      {"huge length prefix", hugeLength},
      {"huge member count", hugeCount},
      {"wrong class", RecordFile::Encode(ManInfo{})},
      {"text", "not a record"},
      {"larger than any record", std::string(RecordFile::kMaxFileBytes + 1, '\0')},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const std::string path = dir.File("userInfo.dat");
    WriteAll(path, c.bytes);
    LogCapture log;
    UserData u;
    u.recallCount = 77;  // the owner's record is left for the owner to rebuild
    EXPECT_EQ(RecordFile::Load(path, u), LoadResult::Damaged) << c.name;
    EXPECT_EQ(u.recallCount, 77) << c.name;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
    EXPECT_EQ(ReadAll(path + ".damaged-1"), c.bytes) << c.name;
    ASSERT_EQ(log.errors.size(), 1u) << c.name;
    EXPECT_NE(log.errors[0].find("userInfo.dat.damaged-1"), std::string::npos) << log.errors[0];
  }
}

// The fuzzers' finds kept in the repository (replayed by the fuzz targets too): refused at once.
TEST(RecordFileTest, StoredReproducersAreRefused) {
  const std::filesystem::path repro = std::filesystem::path(TW_SOURCE_DATA_DIR) / ".." / "fuzz" / "repro";
  auto refused = [&](const char* target, auto record) {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(repro / target)) {
      if (e.path().filename().string().find("many-unknown-members") == std::string::npos) continue;
      ++files;
      std::string error;
      EXPECT_FALSE(RecordFile::Decode(ReadAll(e.path().string()), record, &error)) << e.path();
      EXPECT_NE(error.find("members"), std::string::npos) << error;
    }
    EXPECT_GT(files, 0) << target;
  };
  refused("player_record", UserData{});
  refused("config_record", GlobalConfigModel{});
  AllMapsData stars;  // well formed: the owner repairs the values (maps tests)
  EXPECT_TRUE(RecordFile::Decode(ReadAll((repro / "map_stars" / "stars-out-of-range.dat").string()), stars));
  EXPECT_EQ(stars.levelDatas.front().star, INT32_MAX);
}

TEST(RecordFileTest, AFileThatCannotBeOpenedNowIsLeftAlone) {
  TempDir dir;
  const std::string path = dir.File("userInfo.dat");
  ASSERT_TRUE(RecordFile::Save(path, SampleUser()));
  const std::string original = ReadAll(path);
  LogCapture log;
  UserData u;
  u.recallCount = 77;
  {
    testing::NoFreeDescriptors none;
    EXPECT_EQ(RecordFile::Load(path, u), LoadResult::Unreadable);
  }
  EXPECT_EQ(u.recallCount, 77);
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_NE(log.errors[0].find("cannot be read now"), std::string::npos) << log.errors[0];
  // The owner plays on its defaults; they are not written over the player's record.
  EXPECT_FALSE(RecordFile::Save(path, UserData{}));
  EXPECT_EQ(ReadAll(path), original);
  EXPECT_FALSE(std::filesystem::exists(path + ".damaged-1"));
  EXPECT_EQ(log.errors.size(), 1u);
  // Once it reads again it is the owner's as before.
  EXPECT_EQ(RecordFile::Load(path, u), LoadResult::Loaded);
  EXPECT_EQ(u, SampleUser());
  EXPECT_TRUE(RecordFile::Save(path, u));
}

TEST(RecordFileTest, WritersOfOneFileNeverShareATemporary) {
  TempDir dir;
  const std::string path = dir.File("MapCache.dat");
  // Leftovers of killed writers: an earlier build's name, and one of a process that is gone; and a
  // live writer's (this process), which is not touched.
  WriteAll(path + ".tmp", "old");
  WriteAll(path + ".tmp-999999999-0", "gone");
  const std::string live = path + ".tmp-" + std::to_string(getpid()) + "-999999999";
  WriteAll(live, "live");
  std::atomic<int> failed{0};
  auto writer = [&](int32_t who) {
    for (int32_t i = 0; i < 100; ++i)
      if (!RecordFile::Save(path, ManInfo{who, "w", i, 0})) ++failed;
  };
  std::thread a(writer, 1), b(writer, 2);
  a.join();
  b.join();
  EXPECT_EQ(failed.load(), 0);
  ManInfo back;
  EXPECT_EQ(RecordFile::Load(path, back), LoadResult::Loaded);
  EXPECT_EQ(back.Avatar, 99);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"MapCache.dat", std::filesystem::path(live).filename()}));
}

TEST(RecordFileTest, AnEarlierDamagedFileIsNeverOverwritten) {
  TempDir dir;
  const std::string path = dir.File("TaskCache.dat");
  for (int i = 1; i <= 3; ++i) {
    WriteAll(path, "damage " + std::to_string(i));
    LogCapture log;
    UserData u;
    EXPECT_EQ(RecordFile::Load(path, u), LoadResult::Damaged);
  }
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(ReadAll(path + ".damaged-" + std::to_string(i)), "damage " + std::to_string(i));
}

}  // namespace
}  // namespace tw
