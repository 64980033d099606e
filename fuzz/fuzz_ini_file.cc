// The INI reader and writer on arbitrary file contents: a parse renders the file back byte for
// byte, every key the file lists is found, a write changes only the key written, and the profile
// functions never read past a buffer or block.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_expect.h"
#include "fuzz_temporary_home.h"
#include "platform/profile/internal/ini_text.h"
#include "platform/profile/profile.h"
#include "platform/text/ascii_case.h"

using ctxmgr::fuzzing::Expect;
using ctxmgr::profile::IniText;

namespace {

struct Sample {
  std::string section, key, value;
};

std::vector<Sample> SampleKeys(const IniText& ini) {
  std::vector<Sample> samples;
  std::size_t sections = 0;
  for (const std::string_view section : ini.SectionNames()) {
    if (++sections > 8) break;
    std::size_t keys = 0;
    for (const std::string_view key : ini.KeyNames(section)) {
      if (++keys > 8) break;
      const auto value = ini.Find(section, key);
      Expect(value.has_value(), "a listed key is found");
      samples.push_back({std::string(section), std::string(key), std::string(*value)});
    }
  }
  return samples;
}

void CheckProfileCalls(const std::string& content, const std::vector<Sample>& samples) {
  static const std::string file = std::string(std::getenv("HOME")) + "/fuzz.ini";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
  char buffer[8];
  for (const Sample& sample : samples) {
    // A name holding a NUL cannot be passed to the 8-bit calls.
    if (sample.section.find('\0') != std::string::npos ||
        sample.key.find('\0') != std::string::npos) {
      continue;
    }
    const ctxmgr::DWORD count = ctxmgr::GetPrivateProfileStringA(
        sample.section.c_str(), sample.key.c_str(), "", buffer, sizeof buffer, file.c_str());
    Expect(count < sizeof buffer && buffer[count] == '\0', "a read ends inside its buffer");
    Expect(sample.value.compare(0, count, buffer, count) == 0, "a read copies the value's start");
    ctxmgr::GetPrivateProfileIntA(sample.section.c_str(), sample.key.c_str(), 0, file.c_str());
  }
  const ctxmgr::DWORD listed =
      ctxmgr::GetPrivateProfileStringA(nullptr, nullptr, "", buffer, sizeof buffer, file.c_str());
  Expect(listed < sizeof buffer && buffer[listed] == '\0', "a list ends inside its buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool once = (ctxmgr::fuzzing::UseTemporaryHomeAndStore("fuzz_ini_file"), true);
  (void)once;
  const std::string content(reinterpret_cast<const char*>(data), size);
  IniText ini = IniText::Parse(content);
  Expect(ini.Render() == content, "an untouched parse renders the file byte for byte");
  const std::vector<Sample> samples = SampleKeys(ini);
  CheckProfileCalls(content, samples);

  // Changing one listed key (where a write may name it) leaves every other sampled key alone.
  if (!samples.empty() &&
      ctxmgr::profile::CheckWrite(samples[0].section.c_str(), samples[0].key.c_str(), "changed")) {
    ini.Set(samples[0].section, samples[0].key, "changed");
    const IniText again = IniText::Parse(ini.Render());
    for (const Sample& sample : samples) {
      const auto value = again.Find(sample.section, sample.key);
      Expect(value.has_value(), "a key survives a write of another");
      const bool written =
          ctxmgr::text::EqualsIgnoringAsciiCase(sample.section, samples[0].section) &&
          ctxmgr::text::EqualsIgnoringAsciiCase(sample.key, samples[0].key);
      if (written) {
        Expect(*value == "changed", "the written key reads back");
      } else {
        Expect(*value == sample.value, "a key keeps its value when another is written");
      }
    }
  }
  ini.Set("Fuzz", "added", "value");
  Expect(IniText::Parse(ini.Render()).Find("Fuzz", "added") == "value", "an added key reads back");
  return 0;
}
