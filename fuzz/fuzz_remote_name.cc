// UNC paths come from the registry (a context's "Storage" data) and share sources from the mount
// table. Any source must give a remote name of the form \\server\path or none, the name must
// compare equal to itself written with slashes, and the discovery must answer any UNC path
// against a table of shares without fault.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "drives/drive_discovery.h"
#include "fuzz_expect.h"
#include "platform/devices/fixture_device_source.h"
#include "platform/devices/remote_name.h"
#include "platform/object/bstr.h"
#include "platform/text/utf.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  using ctxmgr::fuzzing::Expect;
  for (const char* type : {"cifs", "nfs4"}) {
    const auto remote = ctxmgr::devices::RemoteNameOfMount(type, text);
    if (!remote) continue;
    Expect(remote->size() > 3 && remote->rfind("\\\\", 0) == 0, "\\\\server\\path");
    Expect(remote->find('/') == std::string::npos, "no slash is left");
    std::string slashed = *remote;
    for (char& c : slashed) c = c == '\\' ? '/' : c;
    Expect(ctxmgr::devices::SameRemoteName(*remote, slashed), "slash direction does not matter");
  }

  ctxmgr::devices::DeviceTable table;
  table.mountinfo =
      "60 32 0:61 / /mnt/photos rw - cifs //nas/photos rw\n"
      "61 32 0:62 / /mnt/export rw - nfs4 files:/export rw\n";
  const ctxmgr::devices::FixtureDeviceSource source(table);
  ctxmgr::BSTR output = nullptr;
  const ctxmgr::HRESULT hr =
      ctxmgr::drives::FindStorageDrive(source, u"", ctxmgr::text::Utf8ToUtf16(text), &output);
  const ctxmgr::object::UniqueBstr owned(output);
  Expect(hr == ctxmgr::S_OK, "the discovery succeeds");
  const std::u16string_view drive = owned.view();
  Expect(drive.empty() || drive == u"/mnt/photos" || drive == u"/mnt/export",
         "the answer is one of the shares or none");
  return 0;
}
