// A program that embeds the installed library: it creates a context manager, prints its
// manufacturer and the library's version, and releases it. Built once through pkg-config and
// once through find_package(ctxmgr) by the package test.
#include <ctxmgr.h>

#include <cstdio>
#include <string>

int main() {
  ctxmgr::DIQXKVOCtxMgr* manager = nullptr;
  const ctxmgr::HRESULT created = ctxmgr::CreateContextManager(&manager);
  if (ctxmgr::FAILED(created) || manager == nullptr) {
    std::fprintf(stderr, "consumer: no manager (0x%08x)\n", static_cast<unsigned>(created));
    return 1;
  }
  ctxmgr::BSTR name = nullptr;
  const ctxmgr::HRESULT read = manager->get_ManufacturerName(&name);
  std::string text;
  for (ctxmgr::UINT i = 0; name != nullptr && i < ctxmgr::SysStringLen(name); ++i) {
    text += static_cast<char>(name[i] < 0x80 ? name[i] : '?');
  }
  ctxmgr::SysFreeString(name);
  manager->Release();
  if (ctxmgr::FAILED(read)) {
    std::fprintf(stderr, "consumer: no manufacturer name (0x%08x)\n", static_cast<unsigned>(read));
    return 1;
  }
  std::printf("libctxmgr %s: manufacturer %s\n", ctxmgr::LibraryVersion(), text.c_str());
  return 0;
}
