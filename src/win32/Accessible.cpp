/*
 * Keeps the names, descriptions and roles told for windows and passes them to screen readers by
 * two routes: an IAccessible object that answers WM_GETOBJECT, and the system's annotation
 * service. Set and SetRole store the words in one map and subclass a window at its first entry.
 * The first WM_GETOBJECT at such a window loads the libraries, starts COM and the service, and
 * hands over the texts that waited. The objects read the same map through a weak reference, so
 * once a window or the state is gone they fall back on the system's answers.
 */
#include "Accessible.h"

#include "Application.h"

#include <commctrl.h>
#include <initguid.h>
#include <objbase.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace {

using Microsoft::WRL::ComPtr;

enum class Property { Name, Description };

// The system's accessibility and COM libraries, loaded when a screen reader first asks for an object
// and not before: most runs have no reader, and loading and starting them is a good part of the
// start-up. Loaded from the system folder by full path, never from beside the program; never freed,
// since a reader may hold an object of theirs until the program ends.
struct OleCalls {
    decltype(&CoInitializeEx) coInitializeEx = nullptr;
    decltype(&CoUninitialize) coUninitialize = nullptr;
    decltype(&CoCreateInstance) coCreateInstance = nullptr;
    decltype(&CreateStdAccessibleObject) createStdAccessibleObject = nullptr;
    decltype(&LresultFromObject) lresultFromObject = nullptr;
    decltype(&SysAllocStringLen) sysAllocStringLen = nullptr;
    decltype(&DispInvoke) dispInvoke = nullptr;
    decltype(&VariantInit) variantInit = nullptr;

    // Either finds every function or leaves every pointer null, so a caller tests the one result
    // and not each pointer.
    bool Load();
};

HMODULE LoadSystemLibrary(const wchar_t* name) {
    wchar_t folder[MAX_PATH];
    // The length leaves out the ending null when the path fits, and is the size needed when it
    // does not, so MAX_PATH or more means that the buffer holds no usable path. For
    // C:\Windows\System32 it is 19.
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    return LoadLibraryW((std::wstring(folder, length) + L'\\' + name).c_str());
}

// Takes a null library as a function not found, so Load need not check each library. The type
// comes from the member being filled, so the member and the name must belong together.
template <class Function> bool Find(HMODULE library, const char* name, Function& function) {
    function = library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)))
                       : nullptr;
    return function != nullptr;
}

bool OleCalls::Load() {
    const HMODULE ole = LoadSystemLibrary(L"ole32.dll");
    const HMODULE automation = LoadSystemLibrary(L"oleaut32.dll");
    const HMODULE accessibility = LoadSystemLibrary(L"oleacc.dll");
    const bool found =
        Find(ole, "CoInitializeEx", coInitializeEx) && Find(ole, "CoUninitialize", coUninitialize) &&
        Find(ole, "CoCreateInstance", coCreateInstance) &&
        Find(accessibility, "CreateStdAccessibleObject", createStdAccessibleObject) &&
        Find(accessibility, "LresultFromObject", lresultFromObject) &&
        Find(automation, "SysAllocStringLen", sysAllocStringLen) &&
        Find(automation, "DispInvoke", dispInvoke) && Find(automation, "VariantInit", variantInit);
    // The chain above stops at the first function missing, with those before it already set; the
    // reset clears them.
    if (!found)
        *this = OleCalls{};
    return found;
}

// What the program tells of one control, beyond what the system tells.
struct Told {
    std::wstring name, description;
    // The flags tell an empty text from none: an empty name with hasName set is answered as empty,
    // while without it the system's name is given. A role of 0 means that none was told.
    bool hasName = false, hasDescription = false;
    long role = 0;
};

// Hands out a new BSTR that the caller must free. An empty text gives an empty string and not
// null, so null here means that memory ran out.
HRESULT GiveText(const OleCalls& ole, const std::wstring& text, BSTR* out) {
    if (!out)
        return E_POINTER;
    *out = ole.sysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

// Declared ahead because State is still an incomplete type where ControlAccessible needs it; the
// body follows State's definition.
const Told* FindTold(const Accessibility::State& state, HWND control);

// The system's object for a control, told what the program says of it. It asks the program at every
// call, so that a reader holding it hears the latest words; a reader may hold it longer than the
// program's words last, and then hears the system's.
class ControlAccessible final : public IAccessible, public IOleWindow {
public:
    ControlAccessible(HWND control, ComPtr<IAccessible> standard,
                      std::weak_ptr<const Accessibility::State> told, const OleCalls& ole)
        : control_(control)
        , standard_(std::move(standard))
        , told_(std::move(told))
        , ole_(ole) {}
    ControlAccessible(const ControlAccessible&) = delete;
    ControlAccessible& operator=(const ControlAccessible&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object)
            return E_POINTER;
        // Both bases bring an IUnknown of their own. A request for it is answered through
        // IAccessible each time, since COM compares IUnknown pointers to tell whether two
        // interfaces belong to one object.
        if (id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible)) {
            *object = static_cast<IAccessible*>(this);
        } else if (id == __uuidof(IOleWindow)) {
            *object = static_cast<IOleWindow*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is copied first because no member may be read after the delete.
        const ULONG left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        if (!window)
            return E_POINTER;
        *window = control_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // Type information and member ids come from the system's object, which has the same
    // IAccessible interface, so the ids found there suit Invoke below.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return standard_->GetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return standard_->GetTypeInfo(index, locale, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return standard_->GetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argument) override {
        // Calls by name come here too, not to the system's object, so that they hear the same words.
        ComPtr<ITypeInfo> info;
        if (FAILED(standard_->GetTypeInfo(0, locale, &info)) || !info)
            return standard_->Invoke(member, id, locale, flags, parameters, result, exception, argument);
        // DispInvoke calls through this object's own IAccessible table, so a request for the name
        // by its member id ends in get_accName above the system's. The cast is needed because the
        // pointer must be of the interface that the type information describes.
        return ole_.dispInvoke(static_cast<IAccessible*>(this), info.Get(), member, flags, parameters, result,
                               exception, argument);
    }

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (const Told* what = Self(child); what && what->hasName)
            return GiveText(ole_, what->name, name);
        return standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (const Told* what = Self(child); what && what->hasDescription)
            return GiveText(ole_, what->description, description);
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        const Told* what = Self(child);
        if (!what || what->role == 0)
            return standard_->get_accRole(child, role);
        if (!role)
            return E_POINTER;
        // The caller's VARIANT may hold anything on entry, so it is initialised rather than
        // cleared: clearing could free stray bytes as if they were owned.
        ole_.variantInit(role);
        role->vt = VT_I4;
        role->lVal = what->role;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        // The system's answer comes first and is kept whole; the told role can add no more than
        // the checked bit. The type is tested before lVal is touched, and the button is asked for
        // its state at each call, so no copy of it can go stale.
        const HRESULT result = standard_->get_accState(child, state);
        // A system that does not know a check box for one does not say it is checked either.
        const Told* what = Self(child);
        if (SUCCEEDED(result) && what && what->role == ROLE_SYSTEM_CHECKBUTTON && state->vt == VT_I4 &&
            SendMessageW(control_, BM_GETCHECK, 0, 0) == BST_CHECKED)
            state->lVal |= STATE_SYSTEM_CHECKED;
        return result;
    }

    // Navigation, values and actions go to the system's object unchanged, and its results and
    // errors come back as they are.
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return standard_->get_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override { return standard_->get_accFocus(child); }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return standard_->get_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG left, LONG top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return standard_->accDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

private:
    // Private, so that the object cannot be put on the stack or deleted from outside: its life
    // ends in Release.
    ~ControlAccessible() = default;

    // What the program tells of the control itself (not of a part of it), if anything.
    const Told* Self(const VARIANT& child) const {
        // CHILDID_SELF is 0; an id of 1 or more means a part of the control, which is left to the
        // system's object. The lock below gives null once State is gone, and FindTold gives null
        // once the window is destroyed, and in both cases the callers use the system's answer.
        if (child.vt != VT_I4 || child.lVal != CHILDID_SELF)
            return nullptr;
        const auto state = told_.lock();
        return state ? FindTold(*state, control_) : nullptr;
    }

    HWND control_;
    ComPtr<IAccessible> standard_;
    std::weak_ptr<const Accessibility::State> told_;
    // A copy and not a reference, since this object may outlive State; the libraries stay loaded,
    // so the pointers remain good.
    OleCalls ole_;
    ULONG references_ = 1;
};

} // namespace

// What the program tells of its controls, and the service and COM it tells it through.
class Accessibility::State : public std::enable_shared_from_this<Accessibility::State> {
public:
    ~State() {
        // The service is a COM object, so it must be released before COM is ended.
        services_.Reset();
        if (com_)
            ole_.coUninitialize();
    }

    bool StartAnnotations();
    void Set(HWND control, Property property, std::string_view text);
    void SetRole(HWND control, long role);

    // The pointer leads into the map and holds until WM_NCDESTROY erases the entry; entries added
    // for other windows do not move it.
    const Told* Find(HWND control) const {
        const auto found = told_.find(control);
        return found == told_.end() ? nullptr : &found->second;
    }

    // The control's window procedure, in front of its own: the subclass's data is the state.
    static LRESULT CALLBACK AccessibleProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                                UINT_PTR, DWORD_PTR state);

private:
    bool StartCom();
    LRESULT AccessibleObject(HWND control, WPARAM flags);
    Told& TellOf(HWND control);
    bool Give(HWND control, Property property, const std::wstring& text);

    std::map<HWND, Told> told_;
    ComPtr<IAccPropServices> services_;
    // Set at the first start, whether or not it works. A null services_ alone could not tell "not
    // started yet" from "failed".
    bool started_ = false;
    OleCalls ole_;
    bool comTried_ = false;
    bool com_ = false;
    // What controls were given before the service was started, to give them once it is.
    std::map<std::pair<HWND, Property>, std::wstring> waiting_;
};

namespace {

const Told* FindTold(const Accessibility::State& state, HWND control) {
    return state.Find(control);
}

} // namespace

bool Accessibility::State::StartCom() {
    if (!comTried_) {
        comTried_ = true;
        // S_FALSE, for a thread that already had COM started, counts as success and needs its
        // CoUninitialize too, which the destructor makes when com_ is set. A failure is remembered
        // through comTried_ and not tried again at the next request.
        com_ = ole_.Load() && SUCCEEDED(ole_.coInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
    }
    return com_;
}

// The answer to WM_GETOBJECT for the control's client area, or 0 to leave it to the system.
LRESULT Accessibility::State::AccessibleObject(HWND control, WPARAM flags) {
    if (!StartCom())
        return 0;
    ComPtr<IAccessible> standard;
    if (FAILED(ole_.createStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                              reinterpret_cast<void**>(standard.GetAddressOf()))) ||
        !standard)
        return 0;
    // The object starts with the one reference that the owner takes over.
    ComPtr<IAccessible> object;
    // weak_from_this needs a State owned by a shared_ptr, as Accessibility's constructor makes it.
    // Otherwise the weak pointer would be empty and the told words would never be found.
    object.Attach(new ControlAccessible(control, std::move(standard), weak_from_this(), ole_));
    // LresultFromObject keeps the object alive for the reader by itself, so this function's
    // reference may go on return. An error comes back as a negative code and is turned into 0,
    // which leaves the message to the system.
    const LRESULT result = ole_.lresultFromObject(__uuidof(IAccessible), flags, object.Get());
    return FAILED(static_cast<HRESULT>(result)) ? 0 : result;
}

LRESULT CALLBACK Accessibility::State::AccessibleProcedure(HWND window, UINT message, WPARAM wParam,
                                                           LPARAM lParam, UINT_PTR, DWORD_PTR state) {
    auto* self = reinterpret_cast<State*>(state);
    if (message == WM_GETOBJECT) {
        // The first request of a reader, for whichever object, starts the service, so that what the
        // system tells of the control from then on carries the program's words.
        self->StartAnnotations();
        // The id is compared in its low 32 bits: OBJID_CLIENT is -4, and an lParam of 0xFFFFFFFC
        // that was not sign-extended to 64 bits still matches.
        if (static_cast<LONG>(lParam) == OBJID_CLIENT) {
            if (const LRESULT answer = self->AccessibleObject(window, wParam))
                return answer;
        }
    } else if (message == WM_NCDESTROY) {
        // The procedure and the id 0 together name the subclass, so they must be those TellOf
        // gave. The entry has to go as well: Windows may reuse the handle, and TellOf would then
        // find the old entry and leave the new window without a subclass.
        RemoveWindowSubclass(window, &AccessibleProcedure, 0);
        self->told_.erase(window);
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

Told& Accessibility::State::TellOf(HWND control) {
    const auto [where, added] = told_.try_emplace(control);
    // Done once for a window, with its new entry. The data is a bare pointer, so State must
    // outlive the window, and the call must come from the window's own thread, as a subclass
    // cannot be set across threads.
    if (added)
        SetWindowSubclass(control, &AccessibleProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    return where->second;
}

// Needs a live services_. Just E_NOTIMPL gives false; after another failure the service is kept
// and later texts are still given to it.
bool Accessibility::State::Give(HWND control, Property property, const std::wstring& text) {
    const HRESULT result = services_->SetHwndPropStr(
        control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
        property == Property::Name ? PROPID_ACC_NAME : PROPID_ACC_DESCRIPTION, text.c_str());
    if (result == E_NOTIMPL) {
        // A service that keeps nothing (Wine's) is as good as none.
        services_.Reset();
        return false;
    }
    return true;
}

void Accessibility::State::Set(HWND control, Property property, std::string_view text) {
    if (!control)
        return;
    std::wstring wide = Wide(text);
    Told& what = TellOf(control);
    // These references lead into the map's entry, so what is written through them is what
    // ControlAccessible reads at its next call.
    bool& has = property == Property::Name ? what.hasName : what.hasDescription;
    std::wstring& kept = property == Property::Name ? what.name : what.description;
    // A first text is taken even when it is empty, since the flag is still false. The same text
    // again goes no further and sends no event.
    if (has && kept == wide)
        return;
    has = true;
    kept = wide;
    // Before the start a newer text replaces the older one for the same window and property: after
    // "A" and then "B", just "B" waits.
    if (!started_)
        waiting_[{control, property}] = std::move(wide);
    else if (services_)
        Give(control, property, wide);
    // Sent after the text is kept, so that a reader that asks on hearing the event gets the new
    // words.
    NotifyWinEvent(property == Property::Name ? EVENT_OBJECT_NAMECHANGE : EVENT_OBJECT_DESCRIPTIONCHANGE,
                   control, OBJID_CLIENT, CHILDID_SELF);
}

// Sends no event and gives the service nothing: the role reaches readers through get_accRole and
// get_accState. A role of 0 takes back an earlier one.
void Accessibility::State::SetRole(HWND control, long role) {
    if (control)
        TellOf(control).role = role;
}

bool Accessibility::State::StartAnnotations() {
    if (started_)
        return services_ != nullptr;
    // Set before the work, so that a call arriving meanwhile returns above and a failed start is
    // not repeated. From here on Set gives its texts straight to the service.
    started_ = true;
    if (!StartCom() || FAILED(ole_.coCreateInstance(
                           CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                           reinterpret_cast<void**>(services_.ReleaseAndGetAddressOf()))))
        services_.Reset();
    for (const auto& [key, text] : waiting_) {
        // A window may have been destroyed while its text waited, as WM_NCDESTROY clears told_ and
        // not waiting_.
        if (!services_ || !IsWindow(key.first))
            continue;
        // Give has dropped the service when it returns false, so there is nothing left to give the
        // rest to.
        if (!Give(key.first, key.second, text))
            break;
    }
    // Emptied even when the service failed: the texts are also in told_, from which the controls'
    // objects answer without it.
    waiting_.clear();
    return services_ != nullptr;
}

Accessibility::Accessibility()
    : state_(std::make_shared<State>()) {}

// The controls' objects hold weak references, so giving up state_ here is what ends the service
// and COM.
Accessibility::~Accessibility() = default;

bool Accessibility::StartAnnotations() {
    return state_->StartAnnotations();
}

void Accessibility::SetAccessibleName(HWND control, std::string_view name) {
    state_->Set(control, Property::Name, name);
}

void Accessibility::SetAccessibleDescription(HWND control, std::string_view description) {
    state_->Set(control, Property::Description, description);
}

void Accessibility::SetAccessibleRole(HWND control, long role) {
    state_->SetRole(control, role);
}
