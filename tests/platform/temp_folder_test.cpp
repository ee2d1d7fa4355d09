/*
 * Whatever name temp_file_path is given, it must return the path of temp_folder() followed by one
 * entry with no slash that is not '.', '..' or empty. Long names are cut to at most 255 bytes past
 * the folder while keeping their extension. remove_temp_folder deletes the folder and its files,
 * and a later call creates a new one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>

#include "platform/temp_folder.h"

namespace {

TEST(TempFolder, HostileNamesStayInside) {
  const std::string folder = platform::temp_folder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '/');
  for (const std::string name : {"../../x", "a/b\\c", "..", ".", "", "/etc/passwd", "ok.ogg", "\n\x01"}) {
    std::string path = platform::temp_file_path(name);
    ASSERT_EQ(path.compare(0, folder.size(), folder), 0) << name;
    std::string entry = path.substr(folder.size());
    EXPECT_EQ(entry.find('/'), std::string::npos) << name;
    EXPECT_NE(entry, "..");
    EXPECT_NE(entry, ".");
    EXPECT_FALSE(entry.empty());
  }
  EXPECT_EQ(platform::temp_file_path("BGM01.ogg"), folder + "BGM01.ogg");
  // 255 bytes is the usual limit for one entry name on Linux file systems.
  EXPECT_LE(platform::temp_file_path(std::string(1000, 'x')).size(), folder.size() + 255);
  // A long name is cut before its extension, which the players go by.
  for (const size_t length : {197u, 300u}) {
    const std::string cut = platform::temp_file_path(std::string(length, 'm') + ".mpg");
    EXPECT_TRUE(cut.ends_with(".mpg")) << length;
    EXPECT_LE(cut.size(), folder.size() + 255) << length;
  }
}

TEST(TempFolder, RemovalTakesTheFilesWithIt) {
  std::string file = platform::temp_file_path("movie.mpg");
  std::ofstream(file) << "data";
  std::string folder = platform::temp_folder();
  // The file written just before must not stop the removal, since stat on the folder has to fail
  // afterwards.
  platform::remove_temp_folder();
  struct stat info;
  EXPECT_NE(stat(folder.c_str(), &info), 0);
  EXPECT_NE(platform::temp_folder(), "");  // a later use makes a fresh one
}

}  // namespace
