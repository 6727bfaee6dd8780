// A folder of the test's own below the system's temporary folder, removed with all it
// holds when the object goes, even where a test took the permissions away.
#pragma once

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

namespace kvxtest {

class TempFolder {
public:
    TempFolder() {
        std::random_device random;
        do
            path_ = std::filesystem::temp_directory_path() /
                    ("kvx-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        while (!std::filesystem::create_directory(path_));
    }
    ~TempFolder() {
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored)) {
            if (!it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // A name inside the folder, as the file-opening layers take it.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace kvxtest
