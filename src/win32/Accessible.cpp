#include "Accessible.h"

#include "Application.h"

#include <initguid.h>
#include <objbase.h>
#include <oleacc.h>

#include <map>
#include <string>
#include <utility>

namespace {

enum class Property { Name, Description };

IAccPropServices* services = nullptr;
bool started = false;
bool com = false;
// What controls were given before the service was started, to give them once it is.
std::map<std::pair<HWND, Property>, std::wstring> waiting;

bool Give(HWND control, Property property, const std::wstring& text) {
    const HRESULT result = services->SetHwndPropStr(
        control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
        property == Property::Name ? PROPID_ACC_NAME : PROPID_ACC_DESCRIPTION, text.c_str());
    if (result == E_NOTIMPL) {
        // A service that keeps nothing (Wine's) is as good as none.
        services->Release();
        services = nullptr;
        return false;
    }
    if (property == Property::Description && SUCCEEDED(result))
        NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, control, OBJID_CLIENT, CHILDID_SELF);
    return true;
}

void Set(HWND control, Property property, std::string_view text) {
    if (!control)
        return;
    if (!started) {
        waiting[{control, property}] = Wide(text);
        return;
    }
    if (services)
        Give(control, property, Wide(text));
}

} // namespace

bool StartAccessibleAnnotations() {
    if (started)
        return services != nullptr;
    started = true;
    com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                reinterpret_cast<void**>(&services))))
        services = nullptr;
    for (const auto& [key, text] : waiting) {
        if (!services || !IsWindow(key.first))
            continue;
        if (!Give(key.first, key.second, text))
            break;
    }
    waiting.clear();
    return services != nullptr;
}

void EndAccessibleAnnotations() {
    if (services)
        services->Release();
    services = nullptr;
    if (com)
        CoUninitialize();
    com = false;
    waiting.clear();
}

void SetAccessibleName(HWND control, std::string_view name) {
    Set(control, Property::Name, name);
}

void SetAccessibleDescription(HWND control, std::string_view description) {
    Set(control, Property::Description, description);
}
