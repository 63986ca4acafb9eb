// What MSAA tells a screen reader of MAINFORM and what its default actions and keys do, beyond the
// contract of every window layer: the controls' accessible objects as AccessibleObjectFromWindow
// gives them, the events that tell of their changes, and the keys held down or pressed while a box
// is up.

#include <windows.h>

#include <ole2.h>
#include <oleacc.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "form/description/captions.hpp"
#include "form/description/window_description.hpp"
#include "platform/win32/real_input.hpp"
#include "platform/win32/system_text.hpp"
#include "platform/win32/window.hpp"
#include "tests/contract/window_layer_contract.hpp"
#include "text/marks.hpp"
#include "text/testing/cp932.hpp"

namespace bidloom::platform::win32 {
namespace {

using bidloom::testing::cp932;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The child id for the control itself, in the form that is_self accepts; with another one the
// tests would see the system's answers instead of the program's additions.
VARIANT self() {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

// What MSAA gives for one control: its texts (empty where there is none), role and state.
struct read_out {
    // A role or state that could not be read stays 0.
    std::wstring name, description, shortcut, default_action;
    long role = 0;
    long state = 0;
};

// The getter is passed as a member pointer, so one function serves all four texts. Its result code
// is not needed: where there is no text the pointer stays null and the result is empty. The BSTR
// belongs to the caller, and SysFreeString accepts null.
std::wstring text_of(IAccessible* object,
                     HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, BSTR*)) {
    BSTR text = nullptr;
    (object->*get)(self(), &text);
    std::wstring result = text != nullptr ? std::wstring(text, SysStringLen(text)) : L"";
    SysFreeString(text);
    return result;
}

// Runs a real window with a sink that records its clicks and with keyboard input as a user would
// give it. The input is built from the layer and so has to be declared after it.
class Accessibility : public ::testing::Test {
  public:
    window layer{form::mainform};
    contract::recording_sink sink;
    real_input input{layer};

    // The window is brought to the front because key strokes go to the foreground window. The
    // pending messages are worked off so that each test starts from a settled window.
    void SetUp() override {
        layer.attach(sink);
        layer.show_window(SW_SHOWNORMAL);
        SetForegroundWindow(form_window());
        layer.process_pending();
    }

    HWND form_window() { return reinterpret_cast<HWND>(layer.form()); }
    HWND control(std::string_view name) { return reinterpret_cast<HWND>(layer.control(name)); }

    // Asks as a screen reader does, by WM_GETOBJECT to the window. The caller owns the object and
    // must release it; on a failure the test is marked as failed but goes on, so callers check for
    // nullptr.
    IAccessible* accessible(std::string_view name) {
        IAccessible* object = nullptr;
        const HWND target = name == "MAINFORM" ? form_window() : control(name);
        EXPECT_EQ(
            AccessibleObjectFromWindow(target, static_cast<DWORD>(OBJID_CLIENT),
                                       __uuidof(IAccessible), reinterpret_cast<void**>(&object)),
            S_OK)
            << name;
        return object;
    }

    // Fetches a new object at each call and reads everything from it. The VARIANT is cleared
    // between role and state because it is used for both.
    read_out read(std::string_view name) {
        read_out out;
        IAccessible* object = accessible(name);
        if (object == nullptr) return out;
        out.name = text_of(object, &IAccessible::get_accName);
        out.description = text_of(object, &IAccessible::get_accDescription);
        out.shortcut = text_of(object, &IAccessible::get_accKeyboardShortcut);
        out.default_action = text_of(object, &IAccessible::get_accDefaultAction);
        VARIANT value{};
        if (object->get_accRole(self(), &value) == S_OK && value.vt == VT_I4) out.role = value.lVal;
        VariantClear(&value);
        if (object->get_accState(self(), &value) == S_OK && value.vt == VT_I4)
            out.state = value.lVal;
        VariantClear(&value);
        object->Release();
        return out;
    }

    // The messages are worked off after the action, so that whatever it left in the queue has
    // happened before the test looks at the sink.
    HRESULT do_default_action(std::string_view name) {
        IAccessible* object = accessible(name);
        if (object == nullptr) return E_FAIL;
        const HRESULT done = object->accDoDefaultAction(self());
        object->Release();
        layer.process_pending();
        return done;
    }
};

TEST_F(Accessibility, EachControlTellsItsNameRoleKeyAndAction) {
    layer.set_text(layer.control("T_CTDAY"), cp932(" 5日"));
    const std::wstring press = L"\x62BC\x3059";  // 押す
    struct expected {
        const char* name;
        std::wstring accessible_name, description, shortcut, default_action;
        long role;
    };
    // An empty default action and a role of 0 mean "not compared", since the system's object
    // answers there in its own way. Empty descriptions and shortcuts are compared: these controls
    // must have none.
    const expected cases[] = {
        {"ED_FORM", wide(form::text_mode_message), L"", L"", L"", ROLE_SYSTEM_TEXT},
        {"T_CNVGO", L"\x5909\x63DB", L"Alt+H", L"Alt+H", press, ROLE_SYSTEM_STATICTEXT},
        {"T_CNVNG", L"\x53D6\x6D88", L"Alt+T", L"Alt+T", press, ROLE_SYSTEM_STATICTEXT},
        // オークション期間 5日
        {"T_CTDAY", L" 5\x65E5", L"\x30AA\x30FC\x30AF\x30B7\x30E7\x30F3\x671F\x9593 5\x65E5 Alt+N",
         L"Alt+N", press, ROLE_SYSTEM_STATICTEXT},
        // The system's own role for these (Wine's knows a client area only).
        {"T_END", L"\x65E5\x6570", L"", L"", L"", 0},
        {"T_MSG", wide(form::text_mode_message), L"", L"", L"", 0},
        {"BT_3", L"\x4E2D\x6B62", L"", L"", L"", 0},
    };
    for (const expected& c : cases) {
        SCOPED_TRACE(c.name);
        const read_out out = read(c.name);
        EXPECT_EQ(out.name, c.accessible_name);
        EXPECT_EQ(out.description, c.description);
        EXPECT_EQ(out.shortcut, c.shortcut);
        if (!c.default_action.empty()) {
            EXPECT_EQ(out.default_action, c.default_action);
        }
        if (c.role != 0) {
            EXPECT_EQ(out.role, c.role);
        }
    }
    // Hidden labels are still there to be read, as invisible.
    EXPECT_TRUE(read("T_CNVGO").state & STATE_SYSTEM_INVISIBLE);
    // The counterpart to the hidden label: without it, a flag that is set for every label would
    // pass.
    EXPECT_FALSE(read("T_CTDAY").state & STATE_SYSTEM_INVISIBLE);
}

TEST_F(Accessibility, TheBoxsNameAndTheDayCountsDescriptionFollowTheirTexts) {
    // The list begins with a message other than the one the window starts with, which comes last,
    // so every step is a real change of the text.
    const std::string messages[] = {std::string(form::html_mode_message),
                                    std::string(text::too_many_colours_message),
                                    std::string(form::text_mode_message)};
    for (const std::string& message : messages) {
        layer.set_text(layer.control("T_MSG"), message);
        EXPECT_EQ(read("ED_FORM").name, wide(message));
    }
    // A two-digit length has no blank before it in the label.
    layer.set_text(layer.control("T_CTDAY"), cp932("10日"));
    // One blank stands before the number in both cases: " 5日" brings its own, while for "10日" the
    // description has to add it.
    EXPECT_EQ(read("T_CTDAY").description,
              L"\x30AA\x30FC\x30AF\x30B7\x30E7\x30F3\x671F\x9593 10\x65E5 Alt+N");
}

// The events a screen reader's hook is given, as (event, window) pairs of this process.
std::vector<std::pair<DWORD, HWND>> told;

// A hook procedure gets no pointer of the caller's, hence the list at namespace level. Events for
// other objects, such as a window's frame, are dropped, so that only the kind the layer raises is
// compared.
void CALLBACK note_event(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                         DWORD) {
    if (object == OBJID_CLIENT && child == CHILDID_SELF) told.emplace_back(event, window);
}

TEST_F(Accessibility, ChangesOfTheBoxsNameAndTheDayCountsDescriptionAreTold) {
    // The list outlives a single test, so events of an earlier run must not count here.
    told.clear();
    // The two event numbers are neighbours, so the range holds just these two. Out of context, the
    // events are delivered through this thread's message queue and arrive only while it handles
    // messages.
    HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr,
                        note_event, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    layer.set_text(layer.control("T_MSG"), form::html_mode_message);
    layer.set_text(layer.control("T_CTDAY"), cp932(" 6日"));
    const std::pair<DWORD, HWND> name_changed{EVENT_OBJECT_NAMECHANGE, control("ED_FORM")};
    const std::pair<DWORD, HWND> description_changed{EVENT_OBJECT_DESCRIPTIONCHANGE,
                                                     control("T_CTDAY")};
    // Looks for an event anywhere in the list: the system may raise events of its own in between,
    // so neither order nor number is fixed.
    auto has = [](const std::pair<DWORD, HWND>& event) {
        for (const auto& seen : told)
            if (seen == event) return true;
        return false;
    };
    // Waits until both events are there, for five seconds at most, so a lost event fails the test
    // instead of hanging it.
    const DWORD until = GetTickCount() + 5000;
    while (!(has(name_changed) && has(description_changed)) && GetTickCount() < until) {
        // There are no handles to wait for: it returns when input arrives or after 50 ms, so that
        // the loop neither spins nor misses its deadline.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        layer.process_pending();
    }
    UnhookWinEvent(hook);
    EXPECT_TRUE(has(name_changed));
    EXPECT_TRUE(has(description_changed));
}

TEST_F(Accessibility, AKeyHeldDownClicksOnceAndTheLabelsKeepTheirHandsOffTheFocus) {
    // The focus is put on a button first; a label that took it when clicked would show in the
    // check of GetFocus below.
    layer.give_focus(layer.control("BT_1"));
    input.key(VK_MENU, true);
    // A key held down repeats its key-down message; the sink must still record one click.
    input.hold_down('N', 4);
    input.key('N', false);
    input.key(VK_MENU, false);
    EXPECT_THAT(sink.texts(), ElementsAre("T_CTDAY CLICK"));
    EXPECT_EQ(GetFocus(), control("BT_1"));
    // Shift or Ctrl with it make another key.
    input.key(VK_SHIFT, true);
    input.press_with(VK_MENU, 'N');
    input.key(VK_SHIFT, false);
    input.key(VK_CONTROL, true);
    input.press_with(VK_MENU, 'N');
    input.key(VK_CONTROL, false);
    // The same single entry as before: neither combination has added a click.
    EXPECT_THAT(sink.texts(), ElementsAre("T_CTDAY CLICK"));
}

// While a question is up, MAINFORM takes no input: its labels' default actions do nothing either.
TEST_F(Accessibility, NoDefaultActionWhileAQuestionIsUp) {
    // The timer takes a plain function pointer, so the lambda cannot capture anything and reaches
    // the test through statics. They are assigned again below because their initialisers run only
    // once in a process.
    static Accessibility* running = nullptr;
    static HRESULT during_question = S_OK;
    running = this;
    during_question = S_OK;
    // The call to ask does not return while the box is up, so the attempt is made by a timer that
    // fires within the box's own message loop.
    SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR timer, DWORD) {
        // Stopped before anything else: do_default_action handles messages, and a further tick
        // could otherwise enter this function again.
        KillTimer(nullptr, timer);
        during_question = running->do_default_action("T_CTDAY");
        // The question box is the thread's active window.
        HWND box = GetActiveWindow();
        // MAINFORM itself as the active window would mean that no box is up. The answer "no" is
        // posted, not sent, so this function returns before the box handles it.
        if (box != running->form_window())
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(box, IDNO)));
    });
    EXPECT_EQ(layer.ask(layer.form(), form::title_base, form::cancel_question), answer::no);
    EXPECT_EQ(during_question, DISP_E_MEMBERNOTFOUND);
    EXPECT_THAT(sink.texts(), IsEmpty());
    // The same call succeeds once the box is gone, which shows that the question caused the
    // refusal and not the label.
    EXPECT_EQ(do_default_action("T_CTDAY"), S_OK);
    EXPECT_THAT(sink.texts(), ElementsAre("T_CTDAY CLICK"));
}

}  // namespace
}  // namespace bidloom::platform::win32
