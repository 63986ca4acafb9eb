// The number that the fatal-error notice names for each place of the program whose call of the
// window layer or the services fails, and that of the stop notice: the numbers that Bidloom has
// always shown, held one by one. Each case takes one road of the seller's and fails one call on
// it, chosen by its operation, what the call is about and how many such calls came before it.

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/run.hpp"
#include "form/sites.hpp"
#include "platform/failure.hpp"
#include "tests/program/program_fixture.hpp"

namespace bidloom::testing {
namespace {

// The call to fail: its operation, what it is about (a control's name, "MAINFORM" for the window,
// the name that control() looks up; empty for a call about nothing of the window), and which of
// the calls alike it is, counting from 1. A replacement of the pair fails as the first file's, the
// second file's or neither's.
enum class pair_part { neither, first, second };
// Both the operation and the subject must match for a call to count. Table rows give the members
// in order and leave off those whose defaults fit: {"own_path"} means the first own_path call, and
// {"process_pending", {}, 2} passes an empty subject to reach the count.
struct chosen_call {
    std::string_view operation;
    std::string_view about = {};
    int occurrence = 1;
    pair_part part = pair_part::neither;
};

// Shared by the window and the services of one test, so at most one call fails across both. They
// hold it by reference, so it must outlive them.
class failure_plan {
  public:
    explicit failure_plan(chosen_call call) : call_(call) {}

    // Throws as the platform does when this is the chosen call.
    void before(std::string_view operation, std::string_view about = {}) {
        // Calls that do not match leave the count alone. For {"set_text", "T_MSG", 2}, writes to
        // BT_1 pass by, the first write to T_MSG makes seen_ 1 and goes through, and the second
        // makes it 2 and throws.
        if (operation != call_.operation || about != call_.about) return;
        // The count goes on past the chosen call, so the same call made again after the failure is
        // let through.
        if (++seen_ != call_.occurrence) return;
        // The test looks for this 5 in the notice, to know that the failure reported is the
        // injected one.
        const platform::failure refused(5, "injected");
        if (call_.part == pair_part::neither) throw refused;
        // The flag is true for the second file and false for the first; the table expects the two
        // under different numbers, 25 and 24.
        throw platform::pair_failure(refused, call_.part == pair_part::second);
    }
    // Stays true once the call has failed. False means that the road made too few matching calls,
    // which points at the row and not at the number.
    bool happened() const { return seen_ >= call_.occurrence; }

  private:
    chosen_call call_;
    int seen_ = 0;
};

// The memory window, with the chosen call failing.
class failing_window final : public platform::window_layer {
  public:
    // The methods that can fail ask the plan before they go on, so a failed call leaves the memory
    // window as it was. Handles carry no names, so the names that rows use are noted when form()
    // and control() hand the handles out.
    failing_window(memory_window& window, failure_plan& plan) : window_(window), plan_(plan) {}

    void attach(platform::event_sink& sink) override { window_.attach(sink); }
    void attach_preview(platform::preview_source& source) override {
        window_.attach_preview(source);
    }
    platform::handle form() override {
        plan_.before("form");
        const platform::handle found = window_.form();
        // Noted only after the lookup succeeded. The window gives the same handle each time, so a
        // repeated lookup writes the same name again.
        names_[found] = "MAINFORM";
        return found;
    }
    platform::handle control(std::string_view name) override {
        plan_.before("control", name);
        const platform::handle found = window_.control(name);
        names_[found] = std::string(name);
        return found;
    }
    void set_text(platform::handle target, std::string_view text) override {
        // A handle that was not looked up through this wrapper gives an empty name here, and such
        // a call matches no row that names a control.
        plan_.before("set_text", names_[target]);
        window_.set_text(target, text);
    }
    std::string get_text(platform::handle target) override {
        plan_.before("get_text", names_[target]);
        return window_.get_text(target);
    }
    void show(platform::handle target, bool visible) override {
        plan_.before("show", names_[target]);
        window_.show(target, visible);
    }
    void give_focus(platform::handle target) override {
        plan_.before("give_focus", names_[target]);
        window_.give_focus(target);
    }
    platform::answer ask(platform::handle owner, std::string_view caption,
                         std::string_view text) override {
        // The owner is not given to the plan, so questions are told apart by their count alone.
        plan_.before("ask");
        return window_.ask(owner, caption, text);
    }
    void tell(platform::handle owner, std::string_view caption, std::string_view text) override {
        plan_.before("tell");
        window_.tell(owner, caption, text);
    }
    void show_notice(platform::notice_kind kind, std::string_view caption,
                     std::string_view text) override {
        // Goes straight through without the plan: the notice is what the test reads, so it has to
        // arrive after the injected failure.
        window_.show_notice(kind, caption, text);
    }
    void process_pending() override {
        plan_.before("process_pending");
        window_.process_pending();
    }
    void process_one() override {
        plan_.before("process_one");
        window_.process_one();
    }
    bool form_exists() override {
        // Start-up's three checks, each after waiting input was handled, are calls 1 to 3; the
        // first check of the event loop is call 4.
        plan_.before("form_exists");
        return window_.form_exists();
    }

  private:
    memory_window& window_;
    failure_plan& plan_;
    std::unordered_map<platform::handle, std::string> names_;
};

// The memory services, with the chosen call failing.
class failing_services final : public platform::services {
  public:
    // File paths are not given to the plan, so rows for the services name only the operation and,
    // where it matters, the count.
    failing_services(memory_services& system, failure_plan& plan) : system_(system), plan_(plan) {}

    std::filesystem::path own_path() override {
        plan_.before("own_path");
        return system_.own_path();
    }
    std::string program_text(std::u16string_view text) override {
        plan_.before("program_text");
        return system_.program_text(text);
    }
    std::string path_text(const std::filesystem::path& path) override {
        // Like is_installed_copy below, this does not ask the plan, so no row can make it fail.
        return system_.path_text(path);
    }
    platform::local_date today() override {
        plan_.before("today");
        return system_.today();
    }
    platform::clipboard_result put_on_clipboard(std::string_view text) override {
        plan_.before("put_on_clipboard");
        return system_.put_on_clipboard(text);
    }
    std::string read_file(const std::filesystem::path& file) override {
        plan_.before("read_file");
        return system_.read_file(file);
    }
    std::unique_ptr<platform::staged_file> stage_file(const std::filesystem::path& file,
                                                      std::string_view bytes) override {
        // Confirm stages the text file first and the HTML file second, so counts 1 and 2 tell them
        // apart.
        plan_.before("stage_file");
        return system_.stage_file(file, bytes);
    }
    void replace_pair(platform::staged_file& first, platform::staged_file& second) override {
        // Thrown before either file is replaced, whichever of the two the failure is said to
        // concern.
        plan_.before("replace_pair");
        system_.replace_pair(first, second);
    }
    bool is_installed_copy(const std::filesystem::path::string_type& program_folder) override {
        return system_.is_installed_copy(program_folder);
    }
    bool may_create_files_in(const std::filesystem::path::string_type& folder) override {
        plan_.before("may_create_files_in");
        return system_.may_create_files_in(folder);
    }
    std::filesystem::path user_data_folder() override {
        plan_.before("user_data_folder");
        return system_.user_data_folder();
    }
    void make_folder(const std::filesystem::path& folder) override {
        plan_.before("make_folder");
        system_.make_folder(folder);
    }

  private:
    memory_services& system_;
    failure_plan& plan_;
};

// What the seller does before the chosen call fails; the file it names at start, if any.
enum class road {
    start,
    start_with_file,
    start_with_utf8_file,
    execute,
    clear,
    back_to_text,
    cancel,
    convert,
    too_many_colours,
    undo,
    schedule,
    confirm,
    confirm_with_busy_clipboard,
};

// One row of the table. The name becomes part of the test's name, where GoogleTest takes only
// letters, digits and underscores and wants no duplicates.
struct numbered_site {
    std::string_view name;
    road taken;
    chosen_call failing;
    unsigned number;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// bytes.
void PrintTo(const numbered_site& site, std::ostream* os) {
    *os << site.name;
}

class notice_numbers : public program_test, public ::testing::WithParamInterface<numbered_site> {
  protected:
    // Sets the road up; the file to name at start, or nothing.
    std::filesystem::path take(road taken) {
        // Input and answers are only queued here and are played once app::run processes messages.
        // Files are written at once, since the program reads them during start-up.
        switch (taken) {
            case road::start:
                return {};
            case road::start_with_file:
                write_file("listing.txt", "abc");
                return folder.path() / "listing.txt";
            case road::start_with_utf8_file:
                // The bytes C3 A9 are é in UTF-8, text beyond ASCII, which the row file_text
                // relies on to reach program_text.
                write_file("listing.txt", "caf\xC3\xA9");
                return folder.path() / "listing.txt";
            case road::execute:
                window.seller.type("abc");
                window.seller.press("BT_1");
                return {};
            case road::clear:
                window.seller.type("abc");
                // Pressed in TEXT mode, BT_2 clears the box; after BT_1 the same button goes back
                // to TEXT, as the next road uses it.
                window.seller.press("BT_2");
                return {};
            case road::back_to_text:
                window.seller.type("abc");
                window.seller.press("BT_1");
                window.seller.press("BT_2");
                return {};
            case road::cancel:
                window.seller.press("BT_3");
                // When the chosen ask fails, it throws before the memory window takes an answer,
                // so this one is left over.
                window.answers.push_back(platform::answer::no);
                return {};
            case road::convert:
            case road::undo:
                window.seller.type(sjis(u"＃太字＃"));
                window.seller.press("BT_1");
                window.seller.click("T_CNVGO");
                // Undo is the conversion and one click more, so its rows count the writes of the
                // whole road: the third write to T_MSG is Undo's, after Execute's and the
                // conversion's.
                if (taken == road::undo) window.seller.click("T_CNVNG");
                return {};
            case road::too_many_colours:
                // Six colours in one line are one more than the five allowed, so the conversion is
                // refused. The second write to T_MSG, after Execute's, is then the refusal.
                window.seller.type(sjis(u"［赤a］［赤b］［赤c］［赤d］［赤e］［赤f］"));
                window.seller.press("BT_1");
                window.seller.click("T_CNVGO");
                return {};
            case road::schedule:
                // Start-up has already worked out the schedule once, so the rows for this click
                // choose the second today and the second write to T_CTDAY.
                window.seller.click("T_CTDAY");
                return {};
            case road::confirm_with_busy_clipboard:
                system.clipboard_busy = true;
                // The seller's input is the same as for confirm; only the busy clipboard differs,
                // and that is what leads the program to call tell.
                [[fallthrough]];
            case road::confirm:
                window.seller.type("abc");
                window.seller.press("BT_1");
                // The first press executes and the second confirms, since BT_1 changes its task
                // with the mode. Both read the box, so confirm_box_read chooses the second read.
                window.seller.press("BT_1");
                window.answers.push_back(platform::answer::no);
                return {};
        }
        return {};
    }
};

TEST_P(notice_numbers, the_failing_call_is_named_by_its_number) {
    const numbered_site& site = GetParam();
    const std::filesystem::path file = take(site.taken);
    failure_plan plan(site.failing);
    failing_window failing(window, plan);
    failing_services failing_system(system, plan);

    // An empty path means a start without a file.
    app::run(failing, failing_system, file.native());

    // Checked first, so that a row whose call never happens says so and is not taken for a wrong
    // number.
    ASSERT_TRUE(plan.happened()) << "the road made no such call";
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0].kind, platform::notice_kind::fatal_error);
    const auto parts = read_fatal_error(window.notices[0].text);
    // A text that does not have the notice's form gives no parts; stopping here keeps the lines
    // below from reading an empty optional.
    ASSERT_TRUE(parts.has_value()) << window.notices[0].text;
    EXPECT_EQ(parts->error_number, 5);
    EXPECT_EQ(parts->line, site.number);
}

// clang-format off
const numbered_site sites[] = {
    // Start-up, in its order.
    {"own_path", road::start, {"own_path"}, 30},
    {"form", road::start, {"form"}, 33},
    {"control_ed_form", road::start, {"control", "ED_FORM"}, 34},
    {"control_bt_1", road::start, {"control", "BT_1"}, 35},
    {"control_bt_2", road::start, {"control", "BT_2"}, 36},
    {"control_bt_3", road::start, {"control", "BT_3"}, 37},
    {"control_t_msg", road::start, {"control", "T_MSG"}, 38},
    {"control_t_today", road::start, {"control", "T_TODAY"}, 39},
    {"control_t_edday", road::start, {"control", "T_EDDAY"}, 40},
    {"control_t_ctday", road::start, {"control", "T_CTDAY"}, 41},
    {"control_t_cnvgo", road::start, {"control", "T_CNVGO"}, 42},
    {"control_t_cnvng", road::start, {"control", "T_CNVNG"}, 43},
    {"waiting_input_after_the_controls", road::start, {"process_pending", {}, 1}, 15},
    {"window_closed_after_the_controls", road::start, {"form_exists", {}, 1}, 16},
    {"title", road::start, {"set_text", "MAINFORM"}, 48},
    {"file_read", road::start_with_file, {"read_file"}, 23},
    {"file_text", road::start_with_utf8_file, {"program_text"}, 21},
    {"file_into_the_box", road::start_with_file, {"set_text", "ED_FORM"}, 24},
    {"focus", road::start, {"give_focus", "ED_FORM"}, 58},
    {"waiting_input_after_the_focus", road::start, {"process_pending", {}, 2}, 15},
    {"window_closed_after_the_focus", road::start, {"form_exists", {}, 2}, 16},
    {"schedule_today", road::start, {"today"}, 10},
    {"schedule_t_today", road::start, {"set_text", "T_TODAY"}, 13},
    {"schedule_t_edday", road::start, {"set_text", "T_EDDAY"}, 14},
    {"schedule_t_ctday", road::start, {"set_text", "T_CTDAY"}, 15},
    {"waiting_input_after_the_schedule", road::start, {"process_pending", {}, 3}, 15},
    {"window_closed_after_the_schedule", road::start, {"form_exists", {}, 3}, 16},
    // The event loop.
    {"event_loop_window_closed", road::start, {"form_exists", {}, 4}, 57},
    {"event_loop_message", road::start, {"process_one"}, 61},
    // Execute.
    {"execute_box_read", road::execute, {"get_text", "ED_FORM"}, 16},
    {"execute_box_written", road::execute, {"set_text", "ED_FORM"}, 17},
    {"execute_title", road::execute, {"set_text", "MAINFORM", 2}, 19},
    {"execute_message", road::execute, {"set_text", "T_MSG"}, 20},
    {"execute_bt_1", road::execute, {"set_text", "BT_1"}, 21},
    {"execute_bt_2", road::execute, {"set_text", "BT_2"}, 22},
    {"execute_bt_3", road::execute, {"set_text", "BT_3"}, 23},
    {"execute_focus", road::execute, {"give_focus", "ED_FORM", 2}, 24},
    {"execute_t_cnvgo_shown", road::execute, {"show", "T_CNVGO"}, 25},
    {"execute_t_cnvng_shown", road::execute, {"show", "T_CNVNG"}, 26},
    // Clear.
    {"clear_box", road::clear, {"set_text", "ED_FORM"}, 30},
    {"clear_focus", road::clear, {"give_focus", "ED_FORM", 2}, 31},
    // Back to TEXT.
    {"back_title", road::back_to_text, {"set_text", "MAINFORM", 3}, 37},
    {"back_message", road::back_to_text, {"set_text", "T_MSG", 2}, 38},
    {"back_bt_1", road::back_to_text, {"set_text", "BT_1", 2}, 39},
    {"back_bt_2", road::back_to_text, {"set_text", "BT_2", 2}, 40},
    {"back_bt_3", road::back_to_text, {"set_text", "BT_3", 2}, 41},
    {"back_box", road::back_to_text, {"set_text", "ED_FORM", 2}, 42},
    {"back_focus", road::back_to_text, {"give_focus", "ED_FORM", 3}, 43},
    {"back_t_cnvgo_hidden", road::back_to_text, {"show", "T_CNVGO", 2}, 44},
    {"back_t_cnvng_hidden", road::back_to_text, {"show", "T_CNVNG", 2}, 45},
    // Cancel.
    {"cancel_question", road::cancel, {"ask"}, 67},
    // The conversion and Undo.
    {"convert_box_read", road::convert, {"get_text", "ED_FORM", 2}, 13},
    {"convert_box_written", road::convert, {"set_text", "ED_FORM", 2}, 21},
    {"convert_message", road::convert, {"set_text", "T_MSG", 2}, 23},
    {"convert_too_many_colours", road::too_many_colours, {"set_text", "T_MSG", 2}, 15},
    {"undo_message", road::undo, {"set_text", "T_MSG", 3}, 76},
    {"undo_box", road::undo, {"set_text", "ED_FORM", 3}, 77},
    // A click on the length.
    {"schedule_click_today", road::schedule, {"today", {}, 2}, 10},
    {"schedule_click_t_ctday", road::schedule, {"set_text", "T_CTDAY", 2}, 15},
    // Confirm.
    {"confirm_folder", road::confirm, {"may_create_files_in"}, 42},
    {"confirm_box_read", road::confirm, {"get_text", "ED_FORM", 2}, 21},
    {"confirm_clipboard", road::confirm, {"put_on_clipboard"}, 22},
    {"confirm_text_file_staged", road::confirm, {"stage_file", {}, 1}, 24},
    {"confirm_html_file_staged", road::confirm, {"stage_file", {}, 2}, 25},
    {"confirm_text_file_replaced", road::confirm, {"replace_pair", {}, 1, pair_part::first}, 24},
    {"confirm_html_file_replaced", road::confirm, {"replace_pair", {}, 1, pair_part::second}, 25},
    {"confirm_pair_replaced", road::confirm, {"replace_pair"}, 25},
    {"confirm_busy_clipboard_message", road::confirm_with_busy_clipboard, {"tell"}, 31},
    {"confirm_question", road::confirm, {"ask"}, 34},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(every_site, notice_numbers, ::testing::ValuesIn(sites),
                         [](const auto& site) { return std::string(site.param.name); });

// The places that no road of the window held in memory reaches: memory that runs out in the
// program's own code, and bidloom.exe's window that could not be built.
TEST(notice_numbers_of_other_places, are_those_that_the_notices_have_shown) {
    // Nothing is run here: number_of is asked directly.
    EXPECT_EQ(form::number_of(form::site::out_of_memory), 0u);
    EXPECT_EQ(form::number_of(form::site::window_not_built), 63u);
    EXPECT_EQ(form::number_of(form::site::window_out_of_memory), 66u);
}

TEST_F(program_test, the_stop_notice_names_its_number) {
    // With this file name, which has no extension, the run is expected to end with 1 and a stop
    // notice, not a fatal error.
    system.own_file = "bidloom";
    EXPECT_EQ(run(), 1);
    ASSERT_EQ(window.notices.size(), 1u);
    EXPECT_EQ(window.notices[0].kind, platform::notice_kind::stop);
    // The bracket before 55 keeps a number such as 155 from matching. The search is in Shift_JIS
    // bytes, as the notice holds them.
    EXPECT_NE(window.notices[0].text.find(sjis(u" Bidloom[55行] ")), std::string::npos)
        << window.notices[0].text;
}

}  // namespace
}  // namespace bidloom::testing
