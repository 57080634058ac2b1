#pragma once

// A folder of the test's own under the system's temporary folder, removed
// with all it holds when the test is done.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

namespace tallivo::test {

class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        m_path =
            std::filesystem::temp_directory_path() / ("tallivo-test-" + std::to_string(random()));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string file(const std::string& name) const { return (m_path / name).string(); }
    // What it holds, by name, sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const std::filesystem::directory_entry& entry :
             std::filesystem::directory_iterator(m_path))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::filesystem::path m_path;
};

// The bytes of a file, empty when there is none.
inline std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace tallivo::test
