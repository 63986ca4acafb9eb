// What a screen reader finds in MAINFORM beyond what the system's controls tell of themselves,
// through MSAA (and UI Automation's view of it): the edit box named by the instruction above it,
// and the labels that a click works on (変換, 取消, the day count), each with a default action,
// its key and, for the day count, what it counts. Each control answers WM_GETOBJECT with the
// system's own accessible object for it, wrapped by one that adds these.

#include <ole2.h>
#include <oleacc.h>

#include <string>

#include "form/description/access.hpp"
#include "platform/win32/parts.hpp"
#include "platform/win32/system_text.hpp"

namespace bidloom::platform::win32 {

namespace {

// The name of the default action, as Windows names a button's.
constexpr wchar_t press_action_name[] = L"\x62BC\x3059";  // 押す

// The wrapper's additions apply to the control itself alone; with any other child id the methods
// below ask the system's object. The type is tested first because lVal means nothing in a VARIANT
// of another type.
bool is_self(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

// Hands a text over as a BSTR that the caller must free. An empty text is no error: the answer is
// S_FALSE with a null pointer, which is how MSAA says that an object has no such property.
HRESULT give_text(const std::wstring& text, BSTR* out) {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (text.empty()) return S_FALSE;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The length from the system counts no terminator, so the buffer has one place more, and the
// second resize cuts it to what was really copied. For " 5日" the length is 3, the buffer 4 and the
// result 3 characters again.
std::wstring window_text(HWND window) {
    const int length = GetWindowTextLengthW(window);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
    return text;
}

// The parts of the window that the control belongs to; nothing once it is gone.
window::parts* parts_of_control(HWND control) {
    // A client may keep its accessible object longer than the control lives. The methods that read
    // the layer therefore come through here at every call and answer E_FAIL on nullptr, instead of
    // keeping a pointer to the parts.
    if (!IsWindow(control)) return nullptr;
    HWND form = GetParent(control);
    if (form == nullptr) return nullptr;
    return reinterpret_cast<window::parts*>(GetWindowLongPtrW(form, GWLP_USERDATA));
}

// The system's accessible object of a control, with the edit box's name, and the key labels'
// description, key and default action, read anew at every call.
class control_accessible final : public IAccessible, public IOleWindow {
  public:
    // Takes over the caller's reference to the system's object: there is no AddRef here, and the
    // destructor releases it. The caller must not release it as well.
    control_accessible(HWND control, IAccessible* standard)
        : control_(control), standard_(standard) {}
    // A copy would release the same system object a second time.
    control_accessible(const control_accessible&) = delete;
    control_accessible& operator=(const control_accessible&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
        if (out == nullptr) return E_POINTER;
        // Both base interfaces derive from IUnknown, so one of them has to stand for it. It must
        // be the same one at every call, since COM compares IUnknown pointers to tell whether two
        // interfaces belong to one object.
        if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IDispatch)) ||
            IsEqualIID(id, __uuidof(IAccessible))) {
            *out = static_cast<IAccessible*>(this);
        } else if (IsEqualIID(id, __uuidof(IOleWindow))) {
            *out = static_cast<IOleWindow*>(this);
        } else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override {
        return static_cast<ULONG>(InterlockedIncrement(&references_));
    }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the members are gone after the delete; the return
        // value must not read references_ again.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IOleWindow
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* out) override {
        // Leads a client from the accessible object back to the window that it describes.
        if (out == nullptr) return E_POINTER;
        *out = control_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // IDispatch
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
                                     UINT* argument_error) override {
        return standard_->Invoke(member, id, locale, flags, parameters, result, exception,
                                 argument_error);
    }

    // IAccessible: what the program adds
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        window::parts* layer = parts_of_control(control_);
        if (layer == nullptr) return E_FAIL;
        // The label's text is read at the moment of the call, so the name follows each change of
        // the instruction without a copy that could grow old. Where the description names no label
        // among the controls, the system's own name is given.
        if (is_self(child) && layer->is_edit_box(control_)) {
            HWND label = layer->edit_box_label();
            if (label != nullptr) return give_text(window_text(label), name);
        }
        return standard_->get_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        window::parts* layer = parts_of_control(control_);
        if (layer == nullptr) return E_FAIL;
        if (is_self(child)) {
            const place at = layer->place_of(control_);
            // The description is made from the control's current text, which goes in as the
            // program's bytes and comes back to be widened. With " 5日" in the day count the answer
            // ends in "5日 Alt+N". An empty result means that the program has nothing to add, and
            // the system's object answers.
            const std::string told =
                form::access_description_of(*layer->description, at, narrow(window_text(control_)));
            if (!told.empty()) return give_text(wide(told), description);
        }
        return standard_->get_accDescription(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        window::parts* layer = parts_of_control(control_);
        if (layer == nullptr) return E_FAIL;
        if (is_self(child)) {
            // Zero stands for a control without a key, which keeps the system's answer. For the
            // day count the key is N and the text given is "Alt+N".
            const char key = form::access_key(*layer->description, layer->place_of(control_));
            if (key != 0) return give_text(wide(form::key_name(key)), shortcut);
        }
        return standard_->get_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        window::parts* layer = parts_of_control(control_);
        if (layer == nullptr) return E_FAIL;
        // A key other than zero is what marks a clickable label. The name of the action, the
        // action itself and the role all use this same test, so change them together, or a label
        // could announce an action that it does not carry out.
        if (is_self(child) && form::access_key(*layer->description, layer->place_of(control_)) != 0)
            return give_text(press_action_name, action);
        return standard_->get_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        window::parts* layer = parts_of_control(control_);
        if (layer == nullptr) return E_FAIL;
        // A press that the layer refuses, as while a question box is up, is reported as
        // DISP_E_MEMBERNOTFOUND. It is not passed on to the system's object, so a refused click
        // has no second way in.
        if (is_self(child) && form::access_key(*layer->description, layer->place_of(control_)) != 0)
            return layer->press_label(control_) ? S_OK : DISP_E_MEMBERNOTFOUND;
        return standard_->accDoDefaultAction(child);
    }

    // A label that a key clicks is static text, as Windows tells of a label, also where the
    // system's object knows only a window's client area (Wine's).
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        window::parts* layer = parts_of_control(control_);
        if (layer == nullptr) return E_FAIL;
        if (is_self(child) && role != nullptr &&
            form::access_key(*layer->description, layer->place_of(control_)) != 0) {
            // The caller's VARIANT may be uninitialised, so it is initialised and not cleared:
            // VariantClear would try to free whatever its random type claims to hold.
            VariantInit(role);
            role->vt = VT_I4;
            role->lVal = ROLE_SYSTEM_STATICTEXT;
            return S_OK;
        }
        return standard_->get_accRole(child, role);
    }

    // IAccessible: the system's own
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return standard_->get_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return standard_->get_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** found) override {
        return standard_->get_accChild(child, found);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return standard_->get_accValue(child, value);
    }

    // The state stays the system's, so a hidden label is still found and read, but with the
    // invisible flag set.
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return standard_->get_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return standard_->get_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return standard_->get_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        return standard_->get_accFocus(focus);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        return standard_->get_accSelection(selection);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return standard_->accSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return standard_->accLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return standard_->accNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return standard_->accHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return standard_->put_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return standard_->put_accValue(child, value);
    }

  private:
    // Private, so that the object can be ended by Release alone and cannot be put on the stack. It
    // gives back the reference taken over in the constructor.
    ~control_accessible() { standard_->Release(); }

    // Starts at one: the creator's own reference, which accessible_object gives back once the
    // system holds its own.
    LONG references_ = 1;
    HWND control_;
    IAccessible* standard_;
};

// One procedure is kept for all labels, so the labels handed to take_accessible_requests must
// share the same window procedure beforehand.
WNDPROC standard_label_procedure = nullptr;

LRESULT CALLBACK label_procedure(HWND label, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_GETOBJECT) {
        // Zero means that no object was made; the message then goes on to the former procedure
        // like every other, and the system answers it in its own way.
        if (const LRESULT object = accessible_object(label, wparam, lparam)) return object;
    }
    return CallWindowProcW(standard_label_procedure, label, message, wparam, lparam);
}

}  // namespace

LRESULT accessible_object(HWND control, WPARAM wparam, LPARAM lparam) {
    // Object ids are negative 32-bit numbers, and a 64-bit lparam may carry them with or without
    // the sign extended. Cut to LONG, 0xFFFFFFFC and -4 are the same OBJID_CLIENT. Requests for
    // other parts of the window are left to the caller's standard handling.
    if (static_cast<LONG>(lparam) != OBJID_CLIENT) return 0;
    IAccessible* standard = nullptr;
    if (FAILED(CreateStdAccessibleObject(control, OBJID_CLIENT, __uuidof(IAccessible),
                                         reinterpret_cast<void**>(&standard))) ||
        standard == nullptr)
        return 0;
    auto* wrapped = new control_accessible(control, standard);
    // LresultFromObject takes a reference of its own for the client. The Release that follows
    // drops the creator's, so it must come after this call; if the call failed, it is the last one
    // and ends the wrapper together with the system's object.
    const LRESULT object =
        LresultFromObject(__uuidof(IAccessible), wparam, static_cast<IAccessible*>(wrapped));
    wrapped->Release();
    // A failure comes back as a negative HRESULT in the same value; it becomes zero, so that the
    // caller has one case to test for.
    return object > 0 ? object : 0;
}

// Call this once for a label. A second call would store label_procedure as its own predecessor,
// and each message passed on would then call itself without end.
void take_accessible_requests(HWND label) {
    standard_label_procedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(label, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(label_procedure)));
}

HWND window::parts::edit_box_label() const {
    // A place outside the controls gives nullptr, on which get_accName falls back to the system's
    // name.
    const place at = form::place_named(*description, description->access.edit_box_label);
    return at < controls.size() ? controls[at].window : nullptr;
}

// Names and descriptions are worked out only when a client asks, so a client that has already read
// one must be told that it is out of date. To be called after the label's text has changed, since
// a client may read the new text as soon as it has the event.
void window::parts::follow_label_text(HWND label) {
    const place at = place_of(label);
    if (at >= controls.size()) return;
    const std::string_view name = controls[at].description->name;
    if (name == description->access.edit_box_label) {
        // The event carries the edit box's window, not the label's: it is the box whose name has
        // changed.
        for (const control_entry& entry : controls)
            if (entry.description->kind == form::control_kind::edit_box)
                NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, entry.window, OBJID_CLIENT, CHILDID_SELF);
    }
    // No "else" here: a description may give both roles to one label, and then both events are
    // due.
    if (name == description->access.described_label)
        NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, label, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace bidloom::platform::win32
