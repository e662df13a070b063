// A program that reaches the client API only through its public headers, as
// the desktop does: the factory must make the local data share (the library
// holds it even when nothing names it). Exit status 0 when it does.

#include <cstdio>

#include "mtapi/mtapi_imtobject.h"

int main() {
  int appType = 0;
  IMtApiIF* obj = nullptr;
  const uint32_t ret = CreateBaseObject(CLSID_CMtLocDataShare, &obj, &appType);
  if (ret != 0 || obj == nullptr) {
    std::printf("the factory made no local data share (%u)\n", ret);
    return 1;
  }
  void* share = nullptr;
  const bool ok = obj->QueryInterface(IID_IMtDataShare, &share, 0) == 0 && share != nullptr;
  if (share != nullptr) static_cast<IMtApiIF*>(share)->Release();
  obj->Release();
  std::printf(ok ? "local data share made\n" : "no IMtDataShare\n");
  return ok ? 0 : 1;
}
