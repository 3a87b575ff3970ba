#include "platform/module.h"

#include <gtest/gtest.h>

#include <string>

#include "support/files.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace mivu {
namespace {

namespace fs = std::filesystem;

// The plugin is built where no search looks.
fs::path plugin_directory() { return fs::path(own_module_directory()) / "plugins"; }

TEST(Module, LoadsFromADirectoryAndFindsEntryPoints) {
  const Module plugin = Module::load_from(plugin_directory().native(), "Plugin");
  const auto answer = reinterpret_cast<int (*)()>(plugin.find("plugin_answer"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer(), 42);
  EXPECT_FALSE(plugin.find("plugin_question"));

  const Module missing = Module::load_from(plugin_directory().native(), "Missing");
  EXPECT_FALSE(missing || missing.find("plugin_answer"));
}

TEST(Module, OwnDirectoryIsThatOfTheLibraryAndNotOfTheProgram) {
  const Module plugin = Module::load_from(plugin_directory().native(), "Plugin");
  const auto own_directory =
      reinterpret_cast<const NativePath::value_type* (*)()>(plugin.find("plugin_own_directory"));
  ASSERT_TRUE(own_directory);
  EXPECT_EQ(fs::path(own_directory()), plugin_directory() / "");
}

TEST(Module, NeverLoadsFromTheCurrentDirectory) {
  const fs::path previous = fs::current_path();
  fs::current_path(plugin_directory());
  const ScopedVariable path("PATH", ".;;..\\plugins");
  EXPECT_FALSE(Module::load_by_search("Plugin"));
  EXPECT_FALSE(Module::load_from({}, "Plugin"));
  EXPECT_FALSE(Module::load_from(fs::path(".").native(), "Plugin"));
  fs::current_path(previous);
}

#ifdef _WIN32
TEST(Module, IsFoundLoadedOrBesideTheProgramButNotOnThePathAndUnloadedWithItsOwner) {
  const ScopedVariable path("PATH", ("c:\\missing;" + plugin_directory().string()).c_str());
  EXPECT_FALSE(Module::load_by_search("Plugin"));
  {
    const Module loaded = Module::load_from(plugin_directory().native(), "Plugin");
    EXPECT_TRUE(Module::load_by_search("Plugin"));
  }
  EXPECT_FALSE(GetModuleHandleW(L"Plugin.dll"));
  EXPECT_TRUE(Module::load_by_search("ProgramPlugin"));
  EXPECT_FALSE(GetModuleHandleW(L"ProgramPlugin.dll"));
}

TEST(Module, TakesItsImportsFromItsOwnDirectoryAndNotFromWhereTheyArePlanted) {
  const fs::path previous = fs::current_path();
  const fs::path planted = fs::path(own_module_directory()) / "planted";
  const struct {
    const char* place;
    fs::path current_directory;
    std::string path;
  } cases[] = {{"current directory", planted, "c:\\missing"},
               {"PATH", previous, "c:\\missing;" + planted.string()}};
  for (const auto& [place, current_directory, path] : cases) {
    SCOPED_TRACE(place);
    fs::current_path(current_directory);
    const ScopedVariable path_variable("PATH", path.c_str());
    EXPECT_FALSE(Module::load_by_search("PluginImport"));
    const Module plugin = Module::load_from(plugin_directory().native(), "ImportingPlugin");
    const auto answer = reinterpret_cast<int (*)()>(plugin.find("importing_plugin_answer"));
    EXPECT_EQ(answer ? answer() : 0, 7);
  }
  fs::current_path(previous);
}

// Stands in for HKEY_LOCAL_MACHINE, in this process alone. The key is the process's own too, since
// the runs of this test on other processors share the registry.
void set_codec_path(std::wstring_view text) {
  const std::wstring own_key = L"Software\\MivuTest" + std::to_wstring(GetCurrentProcessId());
  HKEY machine;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, own_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &machine, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(RegSetKeyValueW(machine, L"SOFTWARE\\Korvane\\Talvenor", L"Codec Path", REG_SZ,
                            text.data(), text.size() * sizeof(wchar_t)),
            ERROR_SUCCESS);
  ASSERT_EQ(RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine), ERROR_SUCCESS);
}

TEST(CodecPath, IsReadFromTheRegistryOnce) {
  const std::wstring longest = L"c:\\\u6620" + std::wstring(125, L'x');
  set_codec_path(longest);
  EXPECT_EQ(read_codec_path(), longest);
  set_codec_path(L"c:\\other");
  EXPECT_EQ(read_codec_path(), longest);
}
#else
TEST(CodecPath, IsReadFromTheEnvironmentOnce) {
  const ScopedVariable first("MIVU_CODEC_PATH", "/first");
  EXPECT_EQ(read_codec_path(), "/first");
  const ScopedVariable second("MIVU_CODEC_PATH", "/second");
  EXPECT_EQ(read_codec_path(), "/first");
}
#endif

}  // namespace
}  // namespace mivu
