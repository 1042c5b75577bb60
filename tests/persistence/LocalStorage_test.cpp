// The local data file: defaults, the first write, reading back in a fresh run, bad files
// that must not cost the old store, and saves that are interrupted.
#include "TestEngine.h"
#include "persistence/LocalStorage.h"

#include "platform/engine/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/services/Services.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;
using V = Nrbf::Value;

// Runs the static local store against a real data file in a temporary folder made for each test,
// and checks both what the getters return and what lands on disk. The engine's config supplies the
// folder, and the store loads data.dt from it on first access, then answers from memory. A test
// therefore puts its file in place before the first access, or calls StartRun to make the next
// access load again. Setters save the whole store through a temporary file, and ReadFile and
// Contents inspect the result without touching the store in memory.
class LocalStorageTest : public ::testing::Test {
 protected:
  // The folder name joins the process id and the test name, so test processes running side by side
  // do not share files. StartRun comes last because it hands _folder to the engine.
  void SetUp() override {
    _folder = fs::temp_directory_path() /
              ("tally-localstorage-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(_folder);
    fs::create_directories(_folder);
    StartRun();
  }
  // Hooks and faults are static state that outlives the fixture object. GoogleTest calls TearDown
  // after a failed assertion too, so a test that stops early cannot pass its faults on to the next
  // one.
  void TearDown() override {
    LocalStorage::SetSaveHookForTests(nullptr);
    LocalStorage::SetSaveFaultForTests(nullptr);
    LocalStorage::SetReadFaultForTests(nullptr);
    LocalStorage::Unload();
    _engine.reset();
    fs::remove_all(_folder);
  }
  /// A new run of the game: a new engine on the same data folder, nothing in memory.
  void StartRun() {
    // Both runs live in one process, so the static store has to be dropped by hand. Without this
    // the new run would answer from the old run's memory and no reload would be tested.
    LocalStorage::Unload();
    _engine.reset();
    EngineConfig c = StrictEngineConfig(kClockSeed);
    c.dataFolder = _folder;
    _engine.emplace(c);
  }
  fs::path File() const { return _folder / "data.dt"; }
  // A file that cannot be opened gives an empty string, not an error.
  std::string Contents(const fs::path& file) const {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The stream is a temporary that closes at the end of the statement, so the bytes are written
  // out before Put returns. Opening truncates, so a longer old file leaves no tail.
  void Put(const fs::path& file, const std::string& bytes) const {
    std::ofstream(file, std::ios::binary) << bytes;
  }
  void PutStore(const Nrbf::Dictionary& d) const {
    const auto bytes = Nrbf::Write(d);
    Put(File(), std::string(bytes.begin(), bytes.end()));
  }

  fs::path _folder;
  std::optional<Engine> _engine;
};

TEST_F(LocalStorageTest, FirstRunReadsDefaultsAndWritesNothing) {
  EXPECT_EQ(LocalStorage::Gold(), 0);
  EXPECT_EQ(LocalStorage::Level(), 1);
  EXPECT_FALSE(fs::exists(File())) << "reads never write the file";
}

TEST_F(LocalStorageTest, AWriteStoresTheDefaultsReadSoFarAndANewRunReadsIt) {
  EXPECT_EQ(LocalStorage::Level(), 1);  // the default 1 is now in memory
  LocalStorage::SetGold(5);
  // ReadFile parses the file directly, so this shows what was saved and not what is in memory. Two
  // pairs are expected although only gold was set: reading Level put its default into the store.
  auto stored = LocalStorage::ReadFile(File());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->Size(), 2u);
  EXPECT_EQ(stored->Find("level")->AsInt32(), 1);
  EXPECT_EQ(stored->Find("gold")->AsInt32(), 5);
  EXPECT_EQ(stored->Find("gold")->GetType(), V::Type::Int32);

  StartRun();
  EXPECT_EQ(LocalStorage::Gold(), 5);
  EXPECT_EQ(LocalStorage::Level(), 1);
}

TEST_F(LocalStorageTest, LevelReadsZeroAsOneAndKeepsOtherValues) {
  struct Case {
    int stored;
    int read;
  } cases[] = {{0, 1}, {1, 1}, {7, 7}, {-3, -3}, {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}};
  // The first check reads from memory and the second from disk. Only 0 is mapped to 1; -3 comes
  // back as -3, so this is not a clamp to a minimum.
  for (const Case& c : cases) {
    LocalStorage::SetLevel(c.stored);
    EXPECT_EQ(LocalStorage::Level(), c.read) << c.stored;
    StartRun();
    EXPECT_EQ(LocalStorage::Level(), c.read) << c.stored << " after a new run";
  }
}

TEST_F(LocalStorageTest, TheFileIsReadOnceThenTheStoreStaysInMemory) {
  PutStore([] { Nrbf::Dictionary d; d.Set("gold", V::Int32(3)); return d; }());
  EXPECT_EQ(LocalStorage::Gold(), 3);
  // Changes the file behind a store that is already loaded; a second read of the file would give
  // 99.
  PutStore([] { Nrbf::Dictionary d; d.Set("gold", V::Int32(99)); return d; }());
  EXPECT_EQ(LocalStorage::Gold(), 3) << "not read again in the same run";
}

TEST_F(LocalStorageTest, ABrokenFileIsAnErrorThatNamesItAndCostsNothing) {
  const auto good = Nrbf::Write([] { Nrbf::Dictionary d; d.Set("gold", V::Int32(40)); return d; }());
  std::string broken(good.begin(), good.end());
  // Half the bytes keep a valid beginning, so the reader gets some way in before it fails and has
  // an offset to report.
  broken.resize(broken.size() / 2);
  Put(File(), broken);

  try {
    (void)LocalStorage::Gold();
    ADD_FAILURE() << "a half file was read";
  } catch (const DataError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find(File().string()), std::string::npos) << what;
    EXPECT_NE(what.find("offset"), std::string::npos) << what;
  }
  // A setter has to load the store before it can save all of it, so the same error stops it before
  // anything is written.
  EXPECT_THROW(LocalStorage::SetGold(1), DataError) << "a write must not replace a store it could not read";
  EXPECT_EQ(Contents(File()), broken) << "the file is left as it was";

  // The store stayed unloaded, so the next access tries the file again.
  Put(File(), std::string(good.begin(), good.end()));
  EXPECT_EQ(LocalStorage::Gold(), 40);
}

TEST_F(LocalStorageTest, StoresOfTheWrongShapeAreTypeErrors) {
  // A value of another type under a typed key.
  PutStore([] { Nrbf::Dictionary d; d.Set("gold", V::String("lots")); return d; }());
  try {
    (void)LocalStorage::Gold();
    ADD_FAILURE() << "a string read as gold";
  } catch (const Nrbf::TypeError& e) {
    EXPECT_NE(std::string(e.what()).find("\"gold\""), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("String, not Int32"), std::string::npos) << e.what();
  }
  // Types are checked when a key is asked for, not when the file is loaded, so one bad value does
  // not block the others. The file has no level, hence the default 1.
  EXPECT_EQ(LocalStorage::Level(), 1) << "the other key still reads";

  // A root of another type.
  StartRun();
  auto bytes = Nrbf::Write({});
  std::string text(bytes.begin(), bytes.end());
  // Both names are 13 characters long, so the length prefix in front of the class name stays
  // right. The bytes remain well formed and only the type is wrong.
  text.replace(text.find("System.Object"), 13, "System.Double");
  Put(File(), text);
  EXPECT_THROW((void)LocalStorage::Level(), Nrbf::TypeError);
}

TEST_F(LocalStorageTest, AnInterruptedSaveLeavesTheOldFileReadable) {
  LocalStorage::SetGold(5);
  const std::string before = Contents(File());
  for (const char* step : {"temp-written", "temp-synced"}) {
    // The hook is told which step the save has reached, and its exception travels out through
    // SetGold. Both steps lie before the old file is replaced.
    LocalStorage::SetSaveHookForTests([step](std::string_view at) {
      if (at == step) throw std::runtime_error("power cut");
    });
    EXPECT_THROW(LocalStorage::SetGold(9), std::runtime_error) << step;
    EXPECT_EQ(Contents(File()), before) << "interrupted at " << step;
    EXPECT_EQ(LocalStorage::ReadFile(File())->Find("gold")->AsInt32(), 5);
    EXPECT_FALSE(fs::exists(File().string() + ".tmp")) << "no temporary file left behind";
    // A failed save does not roll the memory back: gold is 9 here while the file still says 5. In
    // the second round gold is already 9, and setting it again must still reach the save.
    EXPECT_EQ(LocalStorage::Gold(), 9) << "the value in memory was replaced before the write";
  }
  LocalStorage::SetSaveHookForTests(nullptr);
  LocalStorage::SetGold(10);
  EXPECT_EQ(LocalStorage::ReadFile(File())->Find("gold")->AsInt32(), 10);
}

TEST_F(LocalStorageTest, LeftoversOfACrashedSaveNeitherDisturbNorRedirect) {
  LocalStorage::SetGold(5);
  const fs::path temp = File().string() + ".tmp";
  Put(temp, "half a save");
  StartRun();
  EXPECT_EQ(LocalStorage::Gold(), 5);
  LocalStorage::SetGold(6);
  EXPECT_FALSE(fs::exists(temp));
  EXPECT_EQ(LocalStorage::ReadFile(File())->Find("gold")->AsInt32(), 6);

  // A link planted under the temporary name is replaced, never written through.
  const fs::path victim = _folder / "victim.txt";
  Put(victim, "keep me");
  fs::create_symlink(victim, temp);
  LocalStorage::SetGold(7);
  EXPECT_EQ(Contents(victim), "keep me");
  EXPECT_EQ(LocalStorage::ReadFile(File())->Find("gold")->AsInt32(), 7);
  // Had the planted link itself been renamed into place, data.dt would now be a link to
  // victim.txt.
  EXPECT_FALSE(fs::is_symlink(File()));
}

TEST_F(LocalStorageTest, FilesThatAreNotPlainOrAreHugeAreRefused) {
  fs::create_directory(File());
  EXPECT_THROW((void)LocalStorage::Gold(), DataError);
  fs::remove(File());

  Put(File(), "");
  // One byte past the cap. No StartRun is needed, since the failed load above left the store
  // unloaded.
  fs::resize_file(File(), LocalStorage::kMaxFileBytes + 1);
  try {
    (void)LocalStorage::Gold();
    ADD_FAILURE() << "a huge file was read";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("never larger"), std::string::npos) << e.what();
  }
}

TEST_F(LocalStorageTest, WriteFileReportsAFolderThatIsNotThere) {
  Nrbf::Dictionary d;
  d.Set("gold", V::Int32(1));
  EXPECT_THROW(LocalStorage::WriteFile(_folder / "missing" / "data.dt", d), DataError);
  // A missing file is no error for a reader but an empty optional, while the writer above does not
  // create the missing folder.
  EXPECT_EQ(LocalStorage::ReadFile(_folder / "missing" / "data.dt"), std::nullopt);
}

TEST_F(LocalStorageTest, AReadErrorNamesTheFileAndCostsNothing) {
  LocalStorage::SetGold(40);
  const std::string before = Contents(File());
  StartRun();
  for (const char* call : {"open", "read"}) {
    // The fault function is asked before a call by name; it returns the errno to fail with, or 0
    // to let the call go ahead.
    LocalStorage::SetReadFaultForTests([call](std::string_view at) { return at == call ? EIO : 0; });
    try {
      (void)LocalStorage::Gold();
      ADD_FAILURE() << "a failed " << call << " was read";
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()), File().string() + ": cannot " + (std::string(call) == "open" ? "open" : "read") +
                                           ": " + std::strerror(EIO));
    }
    // The read fault is still in force, so the load that must come before a save fails here too.
    EXPECT_THROW(LocalStorage::SetGold(1), DataError) << "no write over a file that could not be read";
    EXPECT_EQ(Contents(File()), before);
  }
  LocalStorage::SetReadFaultForTests(nullptr);
  EXPECT_EQ(LocalStorage::Gold(), 40);
}

TEST_F(LocalStorageTest, AStoreOverTheCapIsNeverWrittenAndTheFileStaysMendable) {
  // One key short of the cap: the next key would take the file over it.
  Nrbf::Dictionary d;
  // The padding leaves 1500 bytes for the format's own overhead. The 2000 characters added later
  // put the text alone 500 bytes over the cap, whatever the overhead is.
  d.Set("pad", V::String(std::string(LocalStorage::kMaxFileBytes - 1500, 'p')));
  // WriteFile returns a warning text; empty means that the save went through without one.
  ASSERT_EQ(LocalStorage::WriteFile(File(), d), "");
  d.Set("more", V::String(std::string(2000, 'm')));
  const std::string before = Contents(File());
  try {
    (void)LocalStorage::WriteFile(File(), d);
    ADD_FAILURE() << "a store over the cap was written";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("never larger than 1048576"), std::string::npos) << e.what();
  }
  EXPECT_EQ(Contents(File()), before);
  EXPECT_EQ(LocalStorage::ReadFile(File())->Size(), 1u) << "what is there still reads, so it can be mended";
}

TEST_F(LocalStorageTest, FailedSavesLeaveTheOldFileAndAFailedFolderSyncIsAWarning) {
  LocalStorage::SetGold(5);
  const std::string before = Contents(File());
  for (const char* call : {"open", "write", "fsync", "close", "rename"}) {
    for (int error : {ENOSPC, EIO}) {
      LocalStorage::SetSaveFaultForTests([=](std::string_view at) { return at == call ? error : 0; });
      EXPECT_THROW(LocalStorage::SetGold(9), DataError) << call;
      EXPECT_EQ(Contents(File()), before) << call;
    }
  }
  // The names are compared whole, so the "fsync" fault above did not touch this step. The folder
  // is synced after the rename, when the new file is already in place, so the failure comes back
  // as a warning and not as an exception.
  LocalStorage::SetSaveFaultForTests([](std::string_view at) { return at == "fsync-folder" ? EIO : 0; });
  Nrbf::Dictionary d;
  d.Set("gold", V::Int32(11));
  const std::string warning = LocalStorage::WriteFile(File(), d);
  EXPECT_NE(warning.find("was saved, but its folder could not be synced"), std::string::npos) << warning;
  EXPECT_EQ(LocalStorage::ReadFile(File())->Find("gold")->AsInt32(), 11);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(_folder)) names.push_back(entry.path().filename().string());
  // The exact listing also covers the ten failed saves above, five calls with two errors each.
  EXPECT_EQ(names, std::vector<std::string>{"data.dt"}) << "no temp file left behind";
}

TEST_F(LocalStorageTest, ALinkedStoreStaysLinkedAndADirectoryUnderTheTempNameBlocksNothing) {
  // A directory cannot be overwritten by a file of that name, yet the save has to succeed.
  fs::create_directory(File().string() + ".tmp");
  LocalStorage::SetGold(5);
  EXPECT_EQ(LocalStorage::ReadFile(File())->Find("gold")->AsInt32(), 5);

  const fs::path real = _folder / "elsewhere.dt";
  fs::rename(File(), real);
  fs::create_symlink(real, File());
  // The save must follow the link and replace its target. A rename onto data.dt itself would turn
  // the link into a plain file and leave elsewhere.dt at 5.
  LocalStorage::SetGold(6);
  EXPECT_TRUE(fs::is_symlink(File()));
  EXPECT_EQ(LocalStorage::ReadFile(real)->Find("gold")->AsInt32(), 6);
}
