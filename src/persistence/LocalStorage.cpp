// The local data file. Unlike a plain create-and-write, a save never destroys the old
// store: a crash mid-save leaves either the old file or the new one, never a torn one.
#include "persistence/LocalStorage.h"

#include "platform/services/Services.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

std::optional<Nrbf::Dictionary> LocalStorage::_data;
std::optional<std::filesystem::path> LocalStorage::_storedDataPath;

namespace {

std::function<void(std::string_view)>& SaveHook() {
  static std::function<void(std::string_view)> hook;
  return hook;
}

void Step(std::string_view step) {
  if (SaveHook()) SaveHook()(step);
}

[[noreturn]] void FileError(const std::filesystem::path& file, const std::string& what, int error) {
  throw DataError(file.string() + ": " + what + ": " + std::strerror(error));
}

// Closes a descriptor on every path out, so a failed save leaks nothing.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

void SyncFolder(const std::filesystem::path& folder) {
  Descriptor dir{::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd < 0) FileError(folder, "cannot open the folder to sync it", errno);
  if (::fsync(dir.fd) != 0 && errno != EINVAL) FileError(folder, "cannot sync the folder", errno);
}

// Int32 for int, and so on: the value types the typed entries use.
template <class T> Nrbf::Value ToValue(const T& value);
template <> Nrbf::Value ToValue<int>(const int& value) { return Nrbf::Value::Int32(value); }
template <class T> T FromValue(const Nrbf::Value& value);
template <> int FromValue<int>(const Nrbf::Value& value) { return value.AsInt32(); }

}  // namespace

void LocalStorage::SetSaveHookForTests(std::function<void(std::string_view)> hook) { SaveHook() = std::move(hook); }

std::optional<Nrbf::Dictionary> LocalStorage::ReadFile(const std::filesystem::path& file) {
  std::error_code ec;
  const auto status = std::filesystem::status(file, ec);
  if (ec && ec != std::errc::no_such_file_or_directory) throw DataError(file.string() + ": cannot read: " + ec.message());
  if (!std::filesystem::exists(status)) return std::nullopt;
  if (!std::filesystem::is_regular_file(status)) throw DataError(file.string() + ": is not a regular file");
  const auto size = std::filesystem::file_size(file, ec);
  if (ec) throw DataError(file.string() + ": cannot read: " + ec.message());
  if (size > kMaxFileBytes)
    throw DataError(file.string() + ": is " + std::to_string(size) + " bytes; a data file is never larger than " +
                    std::to_string(kMaxFileBytes));

  std::ifstream in(file, std::ios::binary);
  if (!in) FileError(file, "cannot open", errno);
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) FileError(file, "cannot read", errno);
  if (bytes.size() > kMaxFileBytes) throw DataError(file.string() + ": grew while it was read");

  try {
    return Nrbf::Read(bytes);
  } catch (const Nrbf::TypeError& e) {
    throw Nrbf::TypeError(file.string() + ": " + e.what());
  } catch (const Nrbf::FormatError& e) {
    throw DataError(file.string() + ": not a readable data file: " + e.what());
  }
}

void LocalStorage::WriteFile(const std::filesystem::path& file, const Nrbf::Dictionary& data) {
  const std::vector<std::uint8_t> bytes = Nrbf::Write(data);
  const std::filesystem::path folder = file.parent_path();
  std::filesystem::path temp = file;
  temp += ".tmp";

  {
    // A leftover from an interrupted save is removed, not reused: with O_EXCL and
    // O_NOFOLLOW nothing planted under the temporary name can redirect the write.
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT) FileError(temp, "cannot remove a leftover temporary file", errno);
    Descriptor out{::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644)};
    if (out.fd < 0) FileError(temp, "cannot create the temporary file", errno);
    try {
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = ::write(out.fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
          if (errno == EINTR) continue;
          FileError(temp, "cannot write", errno);
        }
        done += static_cast<std::size_t>(n);
      }
      Step("temp-written");
      if (::fsync(out.fd) != 0) FileError(temp, "cannot flush to disk", errno);
      Step("temp-synced");
    } catch (...) {
      ::unlink(temp.c_str());
      throw;
    }
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp.c_str());
    FileError(file, "cannot replace the file", error);
  }
  Step("renamed");
  SyncFolder(folder);
}

const std::filesystem::path& LocalStorage::StoredDataPath() {
  if (!_storedDataPath) _storedDataPath = Application::DataFolder() / "data.dt";
  return *_storedDataPath;
}

void LocalStorage::Unload() {
  _data.reset();
  _storedDataPath.reset();
}

void LocalStorage::EnsureData() {
  const auto& path = StoredDataPath();
  if (_data) return;
  // A failed read leaves the store unloaded, so the next access tries the file again.
  auto loaded = ReadFile(path);
  _data = loaded ? std::move(*loaded) : Nrbf::Dictionary{};
}

Nrbf::Dictionary& LocalStorage::Data() {
  EnsureData();
  return *_data;
}

void LocalStorage::Save() { WriteFile(StoredDataPath(), Data()); }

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
