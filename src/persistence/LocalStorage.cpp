// The local data file. Unlike a plain create-and-write, a save never destroys the old
// store: a crash mid-save leaves either the old file or the new one, never a torn one.
#include "persistence/LocalStorage.h"

#include "platform/base/AtomicFile.h"
#include "platform/services/Services.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LocalStorage::Loaded& LocalStorage::Current() { return ContextSlot<Loaded>(); }

namespace {

// The faults a test plants are its own engine's, so that one left behind by a test that
// stopped half-way cannot reach the next. The file functions also run without an engine
// (the data tools): then nothing is planted.
struct PlantedFaults {
  AtomicFile::Hooks save;
  std::function<int(std::string_view)> read;
};

const PlantedFaults* Planted() {
  const EngineContext* context = CurrentContext();
  return context ? context->slots.Find<PlantedFaults>() : nullptr;
}

const AtomicFile::Hooks& SaveHooks() {
  static const AtomicFile::Hooks kNone;
  const PlantedFaults* planted = Planted();
  return planted ? planted->save : kNone;
}

[[noreturn]] void FileError(const std::filesystem::path& file, const std::string& what, int error) {
  throw DataError(file.string() + ": " + what + ": " + std::strerror(error));
}

// Closes a descriptor on every path out.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Int32 for int, and so on: the value types the typed entries use.
template <class T> Nrbf::Value ToValue(const T& value);
template <> Nrbf::Value ToValue<int>(const int& value) { return Nrbf::Value::Int32(value); }
template <class T> T FromValue(const Nrbf::Value& value);
template <> int FromValue<int>(const Nrbf::Value& value) { return value.AsInt32(); }

}  // namespace

void LocalStorage::SetSaveHookForTests(std::function<void(std::string_view)> hook) {
  ContextSlot<PlantedFaults>().save.step = std::move(hook);
}
void LocalStorage::SetSaveFaultForTests(std::function<int(std::string_view)> fault) {
  ContextSlot<PlantedFaults>().save.fault = std::move(fault);
}
void LocalStorage::SetReadFaultForTests(std::function<int(std::string_view)> fault) {
  ContextSlot<PlantedFaults>().read = std::move(fault);
}

std::optional<Nrbf::Dictionary> LocalStorage::ReadFile(const std::filesystem::path& file) {
  const PlantedFaults* planted = Planted();
  auto fault = [planted](std::string_view call) { return planted && planted->read ? planted->read(call) : 0; };
  // Without blocking, so that a FIFO planted under the name cannot hang the reader.
  int error = fault("open");
  Descriptor in{error ? -1 : ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY)};
  if (in.fd < 0) {
    if (!error) error = errno;
    if (error == ENOENT) return std::nullopt;
    FileError(file, "cannot open", error);
  }
  struct stat st {};
  if (::fstat(in.fd, &st) != 0) FileError(file, "cannot read", errno);
  if (!S_ISREG(st.st_mode)) throw DataError(file.string() + ": is not a regular file");
  const auto size = static_cast<std::uintmax_t>(st.st_size);
  if (size > kMaxFileBytes)
    throw DataError(file.string() + ": is " + std::to_string(size) + " bytes; a data file is never larger than " +
                    std::to_string(kMaxFileBytes));

  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  std::uint8_t buffer[16384];
  for (;;) {
    ssize_t n = -1;
    if (int injected = fault("read")) {
      errno = injected;
    } else {
      n = ::read(in.fd, buffer, sizeof buffer);
    }
    if (n < 0) {
      if (errno == EINTR) continue;
      FileError(file, "cannot read", errno);
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
    if (bytes.size() > kMaxFileBytes) throw DataError(file.string() + ": grew while it was read");
  }

  try {
    return Nrbf::Read(bytes);
  } catch (const Nrbf::TypeError& e) {
    throw Nrbf::TypeError(file.string() + ": " + e.what());
  } catch (const Nrbf::FormatError& e) {
    throw DataError(file.string() + ": not a readable data file: " + e.what());
  }
}

std::string LocalStorage::WriteFile(const std::filesystem::path& file, const Nrbf::Dictionary& data) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = Nrbf::Write(data);
  } catch (const std::invalid_argument& e) {
    throw DataError(file.string() + ": not saved: " + e.what());
  }
  // The reader's cap holds for the writer too: a file saved over it could never be read
  // again, nor mended by a tool that reads it first.
  if (bytes.size() > kMaxFileBytes)
    throw DataError(file.string() + ": not saved: the store would take " + std::to_string(bytes.size()) +
                    " bytes, and a data file is never larger than " + std::to_string(kMaxFileBytes));
  try {
    return AtomicFile::Write(file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), 0644,
                             SaveHooks());
  } catch (const AtomicFile::Error& e) {
    throw DataError(e.what());
  }
}

const std::filesystem::path& LocalStorage::StoredDataPath() {
  Loaded& current = Current();
  if (!current.storedDataPath) current.storedDataPath = Application::DataFolder() / "data.dt";
  return *current.storedDataPath;
}

void LocalStorage::Unload() {
  const EngineContext* context = CurrentContext();
  if (!context) return;
  if (Loaded* current = context->slots.Find<Loaded>()) *current = Loaded{};
}

void LocalStorage::EnsureData() {
  const auto& path = StoredDataPath();
  Loaded& current = Current();
  if (current.data) return;
  // A failed read leaves the store unloaded, so the next access tries the file again.
  auto loaded = ReadFile(path);
  current.data = loaded ? std::move(*loaded) : Nrbf::Dictionary{};
}

Nrbf::Dictionary& LocalStorage::Data() {
  EnsureData();
  return *Current().data;
}

void LocalStorage::Save() {
  if (std::string warning = WriteFile(StoredDataPath(), Data()); !warning.empty()) Debug::Log(warning);
}

template <class T>
T LocalStorage::Get(std::string_view key, const std::function<T()>& init) {
  Nrbf::Dictionary& data = Data();
  if (const Nrbf::Value* value = data.Find(key)) {
    try {
      return FromValue<T>(*value);
    } catch (const Nrbf::TypeError& e) {
      throw Nrbf::TypeError("LocalStorage: the value of \"" + std::string(key) + "\" in " + StoredDataPath().string() +
                            ": " + e.what());
    }
  }
  T made = init();
  data.Set(std::string(key), ToValue<T>(made));
  return made;
}

template <class T>
void LocalStorage::Set(std::string_view key, T value) {
  // The value is replaced in memory first; a failed write still leaves it there.
  Data().Set(std::string(key), ToValue<T>(value));
  Save();
}

int LocalStorage::Gold() { return Get<int>("gold", [] { return 0; }); }

void LocalStorage::SetGold(int value) { Set<int>("gold", value); }

int LocalStorage::Level() {
  const int level = Get<int>("level", [] { return 1; });
  return level == 0 ? 1 : level;
}

void LocalStorage::SetLevel(int value) { Set<int>("level", value); }
