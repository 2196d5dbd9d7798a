// SPDX-License-Identifier: MIT
// Reads the running game's board as a Windows screen reader does, through UI Automation.
// Usage: tamrivo_read_board cells          one line per button in the window: its name
//        tamrivo_read_board focused        the focused element's control type and name
//        tamrivo_read_board focused-cell   the buttons that say they have the keyboard focus
//        tamrivo_read_board press N        presses (Invoke pattern) the N-th button of that list
//        tamrivo_read_board class          the window's class, which the toolkit names after its
//                                          version ("Qt682QWindowIcon")
// Output is UTF-8. Every call into UI Automation has 20 s to answer; a call that does not
// answer is named on stderr and the program ends with status 3, so no test hangs on it.
#include <windows.h>

#include <objbase.h>
#include <oleauto.h>
#include <uiautomation.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Walks a window's accessibility tree and prints, or presses, what it finds there. main checks the
// arguments, starts the Watchdog thread and COM, then hands one command to Run, which finds the
// window and, for the commands that need them, gathers the buttons through Buttons and
// CollectButtons. The main thread and Watchdog share two atomics: Calling sets them before a call
// that may block, and Watchdog ends the process once the deadline has passed. A deadline stays
// armed until the next Calling replaces it, so work in between counts towards the earlier call.
std::atomic<const char*> currentCall{"start"};
// In GetTickCount64 milliseconds; zero means that no limit applies, as before the first Calling
// and at the end of main.
std::atomic<ULONGLONG> deadline{0};
constexpr ULONGLONG callLimitMs = 20000;

// Runs on its own thread because the main thread may be stuck inside the call being timed;
// ExitProcess ends the program from here regardless. Polling each 100 ms means that the end comes
// slightly after the limit.
DWORD WINAPI Watchdog(LPVOID) {
    for (;;) {
        Sleep(100);
        const ULONGLONG limit = deadline.load();
        if (limit != 0 && GetTickCount64() > limit) {
            std::fprintf(stderr, "no answer within %llu s from %s\n", callLimitMs / 1000, currentCall.load());
            std::fflush(stderr);
            ExitProcess(3);
        }
    }
}

// Names the call about to be made and gives it its time.
void Calling(const char* what) {
    // Only the pointer is kept, so pass a string literal. The name is stored before the deadline,
    // so that a reader who sees the new deadline also sees the new name.
    currentCall = what;
    deadline = GetTickCount64() + callLimitMs;
}

// The first conversion only measures, the second fills. With an explicit length no terminator is
// counted, so the string has exactly the bytes needed: a single é gives a size of 2.
std::string Utf8(const wchar_t* text, int length) {
    if (length <= 0) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    return out;
}

// Returns 1 so that callers can pass it on as the exit status. It prints the latest name given to
// Calling, so call it before announcing another call.
int Fail(const char* what, HRESULT result) {
    std::fprintf(stderr, "%s failed in %s: 0x%08lx\n", what, currentCall.load(), static_cast<unsigned long>(result));
    return 1;
}

// Owns one COM reference and releases it at the end of its scope. Copying is deleted because two
// owners would release the same reference twice.
template <typename T>
struct Com {
    T* p = nullptr;
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p) p->Release();
    }
    // Lets a COM call store its result in p. Nothing held before is released, so use it only while
    // p is null.
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

std::wstring NameOf(IUIAutomationElement* element) {
    // The caller owns the returned BSTR, hence the copy and the SysFreeString. A failed call or a
    // null name becomes an empty string, which "cells" prints as an empty line, so line numbers
    // still match the N of "press".
    BSTR name = nullptr;
    Calling("IUIAutomationElement::get_CurrentName");
    if (FAILED(element->get_CurrentName(&name)) || !name) return {};
    std::wstring out(name, SysStringLen(name));
    SysFreeString(name);
    return out;
}

HWND FindGameWindow() {
    for (int tries = 0; tries < 300; ++tries) {
        if (HWND window = FindWindowW(nullptr, L"Tamrivo")) return window;
        Sleep(100);
    }
    return nullptr;
}

// Every button below the game's window, depth first, walked one element at a time (Wine's UI
// Automation has no FindAll over descendants, nor the raw or control view walkers).
void CollectButtons(IUIAutomationTreeWalker* walker, IUIAutomationElement* parent,
                    std::vector<IUIAutomationElement*>& out, int depth) {
    // The window's own children are read at depth 0, so elements down to nine levels below the
    // window are seen.
    if (depth > 8) return;
    IUIAutomationElement* child = nullptr;
    Calling("IUIAutomationTreeWalker::GetFirstChildElement");
    if (FAILED(walker->GetFirstChildElement(parent, &child))) return;
    while (child) {
        CONTROLTYPEID type = 0;
        Calling("IUIAutomationElement::get_CurrentControlType");
        child->get_CurrentControlType(&type);
        // Recursing before the push below puts buttons nested in a button ahead of it in the list.
        CollectButtons(walker, child, out, depth + 1);
        IUIAutomationElement* next = nullptr;
        // The sibling is fetched while child is still held, since child may be released just
        // after. A failure here ends this level but keeps what was found.
        Calling("IUIAutomationTreeWalker::GetNextSiblingElement");
        if (FAILED(walker->GetNextSiblingElement(child, &next))) next = nullptr;
        if (type == UIA_ButtonControlTypeId) {
            // The reference moves into out; whoever owns the list must release it.
            out.push_back(child);
        } else {
            child->Release();
        }
        child = next;
    }
}

HRESULT Buttons(IUIAutomation* automation, HWND window, std::vector<IUIAutomationElement*>& out) {
    Com<IUIAutomationElement> root;
    Calling("IUIAutomation::ElementFromHandle");
    HRESULT result = automation->ElementFromHandle(window, &root);
    if (FAILED(result)) return result;
    Com<IUIAutomationCondition> everything;
    Calling("IUIAutomation::CreateTrueCondition");
    // A condition that matches everything keeps the containers in the walk, so buttons inside them
    // are reached.
    result = automation->CreateTrueCondition(&everything);
    if (FAILED(result)) return result;
    Com<IUIAutomationTreeWalker> walker;
    Calling("IUIAutomation::CreateTreeWalker");
    result = automation->CreateTreeWalker(everything.p, &walker);
    if (FAILED(result)) return result;
    CollectButtons(walker.p, root.p, out, 0);
    return S_OK;
}

void Print(const std::wstring& line) {
    const std::string text = Utf8(line.data(), static_cast<int>(line.size())) + "\n";
    DWORD written = 0;
    // WriteFile bypasses the C runtime's stdout, so the newline stays a single byte and nothing
    // waits in a buffer if Watchdog ends the process.
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int Run(IUIAutomation* automation, const std::string& command, int index) {
    Calling("FindWindow(Tamrivo)");
    HWND window = FindGameWindow();
    if (!window) {
        std::fprintf(stderr, "no window titled Tamrivo\n");
        return 1;
    }
    if (command == "class") {
        wchar_t name[256] = {};
        const int length = GetClassNameW(window, name, 256);
        if (length == 0) return Fail("GetClassName", HRESULT_FROM_WIN32(GetLastError()));
        Print(std::wstring(name, static_cast<size_t>(length)));
        return 0;
    }
    if (command == "focused") {
        Com<IUIAutomationElement> focused;
        Calling("IUIAutomation::GetFocusedElement");
        HRESULT result = automation->GetFocusedElement(&focused);
        if (FAILED(result) || !focused) return Fail("GetFocusedElement", result);
        CONTROLTYPEID type = 0;
        Calling("IUIAutomationElement::get_CurrentControlType");
        focused->get_CurrentControlType(&type);
        Print((type == UIA_ButtonControlTypeId ? L"button: " : L"type " + std::to_wstring(type) + L": ") +
              NameOf(focused.p));
        return 0;
    }
    std::vector<IUIAutomationElement*> buttons;
    HRESULT result = Buttons(automation, window, buttons);
    if (FAILED(result)) return Fail("reading the buttons", result);
    int status = 0;
    if (command == "cells") {
        for (IUIAutomationElement* element : buttons) Print(NameOf(element));
    } else if (command == "focused-cell") {
        for (IUIAutomationElement* element : buttons) {
            BOOL focused = FALSE;
            Calling("IUIAutomationElement::get_CurrentHasKeyboardFocus");
            if (SUCCEEDED(element->get_CurrentHasKeyboardFocus(&focused)) && focused) Print(NameOf(element));
        }
    } else if (index < 1 || index > static_cast<int>(buttons.size())) {
        // Only "press" gets this far, as main admits no other command. With 9 buttons, 9 picks
        // buttons[8], while 10, 0 or a word, which atoi turns into 0, ends here.
        std::fprintf(stderr, "no button %d: the window has %zu\n", index, buttons.size());
        status = 1;
    } else {
        Com<IUIAutomationInvokePattern> invoke;
        Com<IUnknown> pattern;
        // GetCurrentPattern and a query for the interface: Wine has no GetCurrentPatternAs.
        Calling("IUIAutomationElement::GetCurrentPattern(Invoke)");
        result = buttons[static_cast<size_t>(index - 1)]->GetCurrentPattern(UIA_InvokePatternId, &pattern);
        // A call can succeed and still give no pattern; invoke then stays empty and the check
        // below reports it.
        if (SUCCEEDED(result) && pattern) {
            Calling("IUnknown::QueryInterface(IUIAutomationInvokePattern)");
            result = pattern->QueryInterface(IID_IUIAutomationInvokePattern, reinterpret_cast<void**>(&invoke));
        }
        if (FAILED(result) || !invoke) {
            status = Fail("the Invoke pattern", result);
        } else {
            Calling("IUIAutomationInvokePattern::Invoke");
            result = invoke->Invoke();
            if (FAILED(result)) status = Fail("Invoke", result);
        }
    }
    // The branches above set status instead of returning, so that the list's references are
    // released here.
    for (IUIAutomationElement* element : buttons) element->Release();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (!(command == "cells" || command == "focused" || command == "focused-cell" || command == "class" || (command == "press" && argc > 2))) {
        std::fprintf(stderr, "usage: tamrivo_read_board cells | focused | focused-cell | press N | class\n");
        return 2;
    }
    const int index = command == "press" ? std::atoi(argv[2]) : 0;
    // Started before the first Calling; it idles while deadline is zero.
    CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr);

    Calling("CoInitializeEx");
    HRESULT result = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(result)) return Fail("CoInitializeEx", result);
    int status = 0;
    {
        // The inner scope releases the automation object before CoUninitialize, which must come
        // after the last use of COM.
        Com<IUIAutomation> automation;
        Calling("CoCreateInstance(CUIAutomation)");
        result = CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                                  reinterpret_cast<void**>(&automation));
        status = FAILED(result) ? Fail("CoCreateInstance(CUIAutomation)", result) : Run(automation.p, command, index);
        // The release happens at the closing brace, so it gets its own name and time beforehand;
        // CoUninitialize runs under the same limit.
        Calling("releasing UI Automation");
    }
    CoUninitialize();
    // Disarms Watchdog so that a slow process exit cannot replace status with 3.
    deadline = 0;
    return status;
}
