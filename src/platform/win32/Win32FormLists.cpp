// Win32Form's lists and check boxes, and the runtime's open-file dialog: the controls the lock
// rules' dialogs add to the forms runtime, apart from the controls the other forms use.

#include <windows.h>

#include <commctrl.h>
#include <commdlg.h>

#include "platform/win32/LazyProc.h"

#include <string>
#include <string_view>

#include "platform/win32/HandleCast.h"
#include "platform/win32/Win32Form.h"
#include "platform/win32/Win32FormsRuntime.h"

namespace velmora::win32 {

namespace {

// Controls are found by name and driven by window messages; a name that is unknown, has no window
// or is of the wrong kind makes the call do nothing, or return -1, 0 or false. List boxes hold
// text alone, while a list view also takes icons through the image list that PrepareListView
// attaches, AddListItem fills and ClearList empties. ChooseProgramFile blocks while its dialog is
// open and keeps the owner in fileDialogOwner_ meanwhile, which is how CancelProgramFile finds the
// dialog.
bool IsList(const ui::ControlLayout& layout) {
    return layout.kind == ui::ControlKind::ListBox || layout.kind == ui::ControlKind::ListView;
}

} // namespace

// CreateControl calls this right after creating the list view. The column has to be there before
// entries are added, since report view draws nothing without one.
void Win32Form::PrepareListView(HWND list) {
    ::SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    RECT client{};
    ::GetClientRect(list, &client);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    // Room for the vertical scroll bar is left out from the start, so its appearing does not bring
    // a horizontal one: a client 300 px wide with a 17 px bar gives a column of 283.
    column.cx = client.right - client.left - ::GetSystemMetrics(SM_CXVSCROLL);
    ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    const int cx = ::GetSystemMetrics(SM_CXSMICON);
    const int cy = ::GetSystemMetrics(SM_CYSMICON);
    if (HIMAGELIST images = ::ImageList_Create(cx, cy, ILC_COLOR32 | ILC_MASK, 8, 8)) {
        ::SendMessageW(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    }
}

void Win32Form::ClearList(std::string_view control) {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr || !IsList(*c->layout)) {
        return;
    }
    if (c->layout->kind == ui::ControlKind::ListBox) {
        ::SendMessageW(c->hwnd, LB_RESETCONTENT, 0, 0);
        return;
    }
    ::SendMessageW(c->hwnd, LVM_DELETEALLITEMS, 0, 0);
    // Deleting the items leaves their pictures behind, so without this the image list would grow
    // with each refill. The items go first, so none is left pointing at a removed picture.
    if (auto images =
            reinterpret_cast<HIMAGELIST>(::SendMessageW(c->hwnd, LVM_GETIMAGELIST, LVSIL_SMALL, 0))) {
        ::ImageList_RemoveAll(images);
    }
}

// Returns the new entry's index, or -1. Neither kind is created with a sorting style, so entries
// stay in the order they are added.
int Win32Form::AddListItem(std::string_view control, std::u16string_view text, Hicon icon) {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr || !IsList(*c->layout)) {
        return -1;
    }
    // wchar_t is 16 bits here, so the UTF-16 units copy one for one. The copy also supplies the
    // terminating zero that a view may lack.
    std::wstring item(text.begin(), text.end());
    if (c->layout->kind == ui::ControlKind::ListBox) {
        const LRESULT index =
            ::SendMessageW(c->hwnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        return index < 0 ? -1 : static_cast<int>(index);
    }
    LVITEMW entry{};
    entry.mask = LVIF_TEXT;
    entry.iItem = static_cast<int>(::SendMessageW(c->hwnd, LVM_GETITEMCOUNT, 0, 0));
    entry.pszText = item.data();
    auto images = reinterpret_cast<HIMAGELIST>(::SendMessageW(c->hwnd, LVM_GETIMAGELIST, LVSIL_SMALL, 0));
    if (images != nullptr && icon != 0) {
        // The image list copies the picture: the icon stays the other program's.
        const int image = ::ImageList_AddIcon(images, ToNative<HICON>(icon));
        if (image >= 0) {
            entry.mask |= LVIF_IMAGE;
            entry.iImage = image;
        }
    }
    const LRESULT index = ::SendMessageW(c->hwnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&entry));
    return index < 0 ? -1 : static_cast<int>(index);
}

// Later entries move down by one, so remove several from the highest index to the lowest. A list
// view's picture stays in the image list until ClearList.
void Win32Form::RemoveListItem(std::string_view control, int index) {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr || !IsList(*c->layout) || index < 0) {
        return;
    }
    ::SendMessageW(c->hwnd, c->layout->kind == ui::ControlKind::ListBox ? LB_DELETESTRING : LVM_DELETEITEM,
                   static_cast<WPARAM>(index), 0);
}

int Win32Form::ListCount(std::string_view control) const {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr || !IsList(*c->layout)) {
        return 0;
    }
    const LRESULT n = ::SendMessageW(
        c->hwnd, c->layout->kind == ui::ControlKind::ListBox ? LB_GETCOUNT : LVM_GETITEMCOUNT, 0, 0);
    return n < 0 ? 0 : static_cast<int>(n);
}

int Win32Form::SelectedListItem(std::string_view control) const {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr || !IsList(*c->layout)) {
        return -1;
    }
    // Starting from -1 puts item 0 in the search too; LVS_SINGLESEL means the first hit is the
    // only one.
    const LRESULT index =
        c->layout->kind == ui::ControlKind::ListBox
            ? ::SendMessageW(c->hwnd, LB_GETCURSEL, 0, 0)
            : ::SendMessageW(c->hwnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), MAKELPARAM(LVNI_SELECTED, 0));
    return index < 0 ? -1 : static_cast<int>(index);
}

// A negative index clears the selection. The list box sends no LBN_SELCHANGE for this, whereas a
// list view does notify its parent.
void Win32Form::SelectListItem(std::string_view control, int index) {
    const Control* c = Find(control);
    if (c == nullptr || c->hwnd == nullptr || !IsList(*c->layout)) {
        return;
    }
    if (c->layout->kind == ui::ControlKind::ListBox) {
        ::SendMessageW(c->hwnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        return;
    }
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // The mask names both bits, so a state of 0 clears them, and index -1 addresses every item at
    // once.
    state.state = index >= 0 ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    ::SendMessageW(c->hwnd, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&state));
    if (index >= 0) {
        ::SendMessageW(c->hwnd, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE);
    }
}

bool Win32Form::Checked(std::string_view control) const {
    const Control* c = Find(control);
    return c != nullptr && c->hwnd != nullptr && c->layout->kind == ui::ControlKind::CheckBox &&
           ::SendMessageW(c->hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// BM_SETCHECK sends no BN_CLICKED, so setting the box from code does not look like a user's click.
void Win32Form::SetChecked(std::string_view control, bool checked) {
    const Control* c = Find(control);
    if (c != nullptr && c->hwnd != nullptr && c->layout->kind == ui::ControlKind::CheckBox) {
        ::SendMessageW(c->hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
}

// Returns false and leaves path untouched unless a file was chosen.
bool Win32FormsRuntime::ChooseProgramFile(Hwnd owner, std::u16string& path) {
    // 1040 characters; the leading zero tells the dialog there is no initial file name.
    std::wstring file(MAX_PATH * 4, L'\0');
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = ToHwnd(owner);
    ofn.lpstrFilter = L"Programs (*.exe)\0*.exe\0";
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrTitle = L"Add Program File";
    ofn.lpstrDefExt = L"exe";
    // The current folder is Velmora's to keep: a folder it held open could not be removed.
    ofn.Flags =
        OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_DONTADDTORECENT;
    // Set before the call, because the dialog's loop runs inside it and CancelProgramFile can only
    // be reached from there.
    fileDialogOwner_ = ofn.hwndOwner;
    static auto* const getOpenFileName =
        LazyProc<decltype(::GetOpenFileNameW)>(L"comdlg32.dll", "GetOpenFileNameW");
    const BOOL chosen = getOpenFileName != nullptr ? getOpenFileName(&ofn) : FALSE;
    fileDialogOwner_ = nullptr;
    if (chosen == FALSE) {
        return false;
    }
    // Drops the unused zeros: "C:\a.exe" keeps 8 of the 1040 characters.
    file.resize(std::char_traits<wchar_t>::length(file.c_str()));
    path.assign(file.begin(), file.end());
    return true;
}

namespace {

struct FileDialogSearch {
    HWND owner;
    HWND found;
};

BOOL CALLBACK FindFileDialog(HWND hwnd, LPARAM context) {
    auto* search = reinterpret_cast<FileDialogSearch*>(context);
    wchar_t name[16] = {};
    ::GetClassNameW(hwnd, name, 16);
    // "#32770" is the system's dialog class, shared by other dialogs, so the owner must match too.
    // A longer class name is cut to 15 characters and still cannot equal these six.
    if (std::wstring_view(name) == L"#32770" && ::GetWindow(hwnd, GW_OWNER) == search->owner) {
        search->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

} // namespace

// Must run on the thread that opened the dialog, as only that thread's windows are searched. The
// Cancel is posted, so this returns first and ChooseProgramFile returns false later.
void Win32FormsRuntime::CancelProgramFile() {
    if (fileDialogOwner_ == nullptr) {
        return;
    }
    // The common dialog runs its own loop on this thread; its Cancel ends it there.
    FileDialogSearch search{fileDialogOwner_, nullptr};
    ::EnumThreadWindows(::GetCurrentThreadId(), &FindFileDialog, reinterpret_cast<LPARAM>(&search));
    if (search.found != nullptr) {
        ::PostMessageW(search.found, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}

} // namespace velmora::win32
