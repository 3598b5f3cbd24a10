#include "Accessible.h"

#include "Application.h"

#include <initguid.h>
#include <objbase.h>
#include <oleacc.h>

namespace {

IAccPropServices* services = nullptr;
bool com = false;

void SetProperty(HWND control, const MSAAPROPID& property, std::string_view text) {
    if (!services || !control)
        return;
    services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property,
                             Wide(text).c_str());
}

} // namespace

bool StartAccessibleAnnotations() {
    if (!com)
        com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    if (!services && FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                             IID_IAccPropServices, reinterpret_cast<void**>(&services))))
        services = nullptr;
    return services != nullptr;
}

void EndAccessibleAnnotations() {
    if (services)
        services->Release();
    services = nullptr;
    if (com)
        CoUninitialize();
    com = false;
}

void SetAccessibleName(HWND control, std::string_view name) {
    SetProperty(control, PROPID_ACC_NAME, name);
}

void SetAccessibleDescription(HWND control, std::string_view description) {
    SetProperty(control, PROPID_ACC_DESCRIPTION, description);
    if (services && control)
        NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}
