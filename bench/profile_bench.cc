// The profile layer at the size of a large state file: N sections of 5 keys each (the shape of a
// saved manager with N descriptions), for N = 1,000 and 10,000. Writing them all inside one
// batch scope, and reading them all back inside one, must grow linearly with N. The field-table
// engine is measured the same way: N records of 5 string fields saved with SaveIniSection, and
// loaded back with LoadIniSection, in one batch each (the inner calls join it).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "persistence/ini_field.h"
#include "persistence/ini_section_form.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_batch.h"
#include "platform/test_support/temporary_directory.h"
#include "platform/text/utf.h"

namespace ctxmgr::profile {
namespace {

constexpr int kKeysPerSection = 5;
const char* const kKeys[kKeysPerSection] = {"Name", "ContextID", "RegPath", "RegKeyName", "Value"};

// The directory is a function-local static, made on the first call and shared by the benchmarks
// here, so each of them picks file names of its own. The returned reference stays good between
// calls for the same reason.
const std::string& Folder() {
  static const test_support::TemporaryDirectory folder("profile-bench");
  return folder.path();
}

std::string SectionName(int i) {
  return ".ContextManager.ContextDescriptions.ContextDescription:" + std::to_string(i);
}
// No two keys share a value, because k stays below 10: section 12, key 3 gives 12 * 10 + 3, so the
// text ends in Device123.
std::string ValueOf(int i, int k) { return "#Maker#Camera#Device" + std::to_string(i * 10 + k); }

void WriteSections(const std::string& file, int sections) {
  ProfileBatch batch;
  for (int i = 0; i < sections; ++i) {
    const std::string section = SectionName(i);
    for (int k = 0; k < kKeysPerSection; ++k) {
      WritePrivateProfileStringA(section.c_str(), kKeys[k], ValueOf(i, k).c_str(), file.c_str());
    }
  }
  // Flushing by hand, before the scope closes, gives a result that can be checked. A failed write
  // ends the whole program, so no time is reported for a file that was not written.
  if (batch.Flush() != 0) std::abort();
}

void BM_WriteInOneBatch(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  const std::string file = Folder() + "/write.ini";
  for (auto _ : state) {
    state.PauseTiming();
    // Every iteration has to build the file from nothing; without this, the second and later ones
    // would overwrite keys that are already there. The removal is kept out of the time, and on the
    // first pass it may find no file, which is harmless.
    std::remove(file.c_str());
    state.ResumeTiming();
    WriteSections(file, sections);
  }
  // Complexity() on the registration fits the times against this N, so it must be the argument
  // that varies, here 1,000 and 10,000.
  state.SetComplexityN(sections);
  state.counters["keys"] = sections * kKeysPerSection;
}
BENCHMARK(BM_WriteInOneBatch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_ReadInOneBatch(benchmark::State& state) {
  const int sections = static_cast<int>(state.range(0));
  // The count is part of the name because WriteSections does not clear the file first: a run with
  // 1,000 sections would otherwise read from a file that still held 10,000.
  const std::string file = Folder() + "/read" + std::to_string(sections) + ".ini";
  WriteSections(file, sections);
  // The longest value, for section 9,999 and key 4, is 20 characters of prefix plus 99994, so 25
  // and a terminator fit easily.
  char buffer[128];
  for (auto _ : state) {
    // Made anew in each iteration, so what the batch costs to open and close counts in the time.
    ProfileBatch batch;
    for (int i = 0; i < sections; ++i) {
      const std::string section = SectionName(i);
      for (int k = 0; k < kKeysPerSection; ++k) {
        GetPrivateProfileStringA(section.c_str(), kKeys[k], "", buffer, sizeof buffer,
                                 file.c_str());
      }
    }
    benchmark::DoNotOptimize(buffer);
  }
  state.SetComplexityN(sections);
}
BENCHMARK(BM_ReadInOneBatch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

struct Record {
  std::u16string a, b, c, d, e;
};
// Saving and loading both go through this one table, which keeps each member tied to the same
// number in both directions.
constexpr persistence::IniFieldDesc kFields[] = {
    persistence::IniStringField<&Record::a>(1002), persistence::IniStringField<&Record::b>(1008),
    persistence::IniStringField<&Record::c>(1014), persistence::IniStringField<&Record::d>(1015),
    persistence::IniStringField<&Record::e>(1016)};

void SaveRecords(const std::u16string& file, int records) {
  const Record record{u"ContextDescription", u"#Maker#Camera#Cam01", u"Software\\Maker\\Camera",
                      u"Outbox", u"C:\\Outbox"};
  ProfileBatch batch;
  for (int i = 0; i < records; ++i) {
    // The same record is saved each time and only the index i changes, so the work per record
    // stays even as N grows.
    if (FAILED(persistence::SaveIniSection(&record, kFields, u"ContextDescription",
                                           u".ContextManager.ContextDescriptions", i, file))) {
      std::abort();
    }
  }
  if (batch.Flush() != 0) std::abort();
}

void BM_SaveIniSections(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::string file = Folder() + "/save.ini";
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(file.c_str());
    state.ResumeTiming();
    // The path is converted inside the timed part, but once per iteration and not once per record.
    SaveRecords(text::Utf8ToUtf16(file), records);
  }
  state.SetComplexityN(records);
}
BENCHMARK(BM_SaveIniSections)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_LoadIniSections(benchmark::State& state) {
  const int records = static_cast<int>(state.range(0));
  const std::u16string file =
      text::Utf8ToUtf16(Folder() + "/load" + std::to_string(records) + ".ini");
  // Prepares the input before the loop, so the saving is not timed.
  SaveRecords(file, records);
  Record record;
  for (auto _ : state) {
    ProfileBatch batch;
    for (int i = 0; i < records; ++i) {
      if (FAILED(persistence::LoadIniSection(&record, kFields, u"ContextDescription",
                                             u".ContextManager.ContextDescriptions", i, file))) {
        std::abort();
      }
    }
    benchmark::DoNotOptimize(record);
  }
  state.SetComplexityN(records);
}
BENCHMARK(BM_LoadIniSections)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
}  // namespace ctxmgr::profile
