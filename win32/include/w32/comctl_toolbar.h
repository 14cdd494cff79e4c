// The toolbar ("ToolbarWindow32"): a row of buttons showing images from an image list (and
// texts), each with a command id, a state and a style; buttons can be checked, dropped down,
// rearranged with Alt+drag or in the customise dialog (TB_CUSTOMIZE).  Declared as on 32-bit
// Windows.
#pragma once
#include "types.h"
#include "user.h"

// Supplies the class name, records, flags and message numbers for creating and driving a toolbar;
// apart from the imported CreateToolbarEx there are only declarations. Buttons go in as an array
// of TBBUTTON and are later addressed by command id or by position, depending on the message. A
// toolbar made with CreateWindowEx must be told the size of TBBUTTON with TB_BUTTONSTRUCTSIZE
// before buttons are added; CreateToolbarEx takes that size as its last argument. User actions
// reach the parent as WM_COMMAND with the button's id, or as WM_NOTIFY with a TBN_ code.
#define TOOLBARCLASSNAMEA "ToolbarWindow32"
#define TOOLBARCLASSNAME  TOOLBARCLASSNAMEA

typedef struct _TBBUTTON {
  int iBitmap;    // image index, or the separator's width
  // The id sent in WM_COMMAND, and the key by which messages such as TB_SETSTATE find the button.
  int idCommand;
  BYTE fsState;   // TBSTATE_*
  // One byte wide, so only styles up to 0x80 fit; values from 0x0100 up belong in the toolbar's
  // window style.
  BYTE fsStyle;   // BTNS_*
  // Fills the gap after the two bytes, so that dwData starts at offset 12 on 32-bit Windows and
  // the whole record takes 20 bytes.
  BYTE bReserved[2];
  DWORD_PTR dwData;
  INT_PTR iString;  // index of a string (TB_ADDSTRING) or a text pointer
} TBBUTTON, *PTBBUTTON, *LPTBBUTTON;
typedef const TBBUTTON* LPCTBBUTTON;

typedef struct tagTBADDBITMAP {
  HINSTANCE hInst;  // NULL: nID is an HBITMAP; else the module of bitmap resource nID
  UINT_PTR nID;
} TBADDBITMAP, *LPTBADDBITMAP;

// A marker, not a real module handle: with it in hInst, nID names one of the bitmaps built into
// the common controls.
#define HINST_COMMCTRL ((HINSTANCE)-1)

// Button states.
#define TBSTATE_CHECKED       0x01
#define TBSTATE_PRESSED       0x02
// Must be set for the button to accept clicks; a state of 0 shows a greyed button.
#define TBSTATE_ENABLED       0x04
#define TBSTATE_HIDDEN        0x08
#define TBSTATE_INDETERMINATE 0x10
// The button after this one starts a new row.
#define TBSTATE_WRAP          0x20
#define TBSTATE_ELLIPSES      0x40
#define TBSTATE_MARKED        0x80

// Button styles (the low byte) and the toolbar's window styles.
#define TBSTYLE_BUTTON       0x0000
#define TBSTYLE_SEP          0x0001
#define TBSTYLE_CHECK        0x0002
#define TBSTYLE_GROUP        0x0004
// Value 0x0006: a check button that stays down until another button of its group is pressed.
// Adjacent buttons with the group bit form the group.
#define TBSTYLE_CHECKGROUP   (TBSTYLE_GROUP | TBSTYLE_CHECK)
// Clicking such a button sends TBN_DROPDOWN, whose answer is one of the TBDDRET_ values.
#define TBSTYLE_DROPDOWN     0x0008
#define TBSTYLE_AUTOSIZE     0x0010
#define TBSTYLE_NOPREFIX     0x0020
#define TBSTYLE_TOOLTIPS     0x0100
#define TBSTYLE_WRAPABLE     0x0200
// Has an effect only if the toolbar also has the CCS_ADJUSTABLE style.
#define TBSTYLE_ALTDRAG      0x0400
#define TBSTYLE_FLAT         0x0800
#define TBSTYLE_LIST         0x1000
#define TBSTYLE_CUSTOMERASE  0x2000
#define TBSTYLE_REGISTERDROP 0x4000
#define TBSTYLE_TRANSPARENT  0x8000

// The BTNS_ names are the button styles under another prefix with equal values, so both spellings
// can be mixed in fsStyle.
#define BTNS_BUTTON        TBSTYLE_BUTTON
#define BTNS_SEP           TBSTYLE_SEP
#define BTNS_CHECK         TBSTYLE_CHECK
#define BTNS_GROUP         TBSTYLE_GROUP
#define BTNS_CHECKGROUP    TBSTYLE_CHECKGROUP
#define BTNS_DROPDOWN      TBSTYLE_DROPDOWN
#define BTNS_AUTOSIZE      TBSTYLE_AUTOSIZE
#define BTNS_NOPREFIX      TBSTYLE_NOPREFIX
// Shows text beside this button alone; it needs TBSTYLE_LIST on the toolbar and
// TBSTYLE_EX_MIXEDBUTTONS.
#define BTNS_SHOWTEXT      0x0040
#define BTNS_WHOLEDROPDOWN 0x0080

// Extended styles are set with TB_SETEXTENDEDSTYLE after creation; they are not window style bits.
#define TBSTYLE_EX_DRAWDDARROWS       0x00000001
#define TBSTYLE_EX_MIXEDBUTTONS       0x00000008
#define TBSTYLE_EX_HIDECLIPPEDBUTTONS 0x00000010
#define TBSTYLE_EX_DOUBLEBUFFER       0x00000080

// Messages.
#define TB_ENABLEBUTTON          (WM_USER + 1)
// Numbers from WM_USER up are private to a window class: sent to another kind of control, the same
// number means something else.
#define TB_CHECKBUTTON           (WM_USER + 2)
#define TB_PRESSBUTTON           (WM_USER + 3)
#define TB_HIDEBUTTON            (WM_USER + 4)
#define TB_INDETERMINATE         (WM_USER + 5)
#define TB_MARKBUTTON            (WM_USER + 6)
#define TB_ISBUTTONENABLED       (WM_USER + 9)
#define TB_ISBUTTONCHECKED       (WM_USER + 10)
#define TB_ISBUTTONPRESSED       (WM_USER + 11)
#define TB_ISBUTTONHIDDEN        (WM_USER + 12)
#define TB_ISBUTTONINDETERMINATE (WM_USER + 13)
#define TB_ISBUTTONHIGHLIGHTED   (WM_USER + 14)
// Replaces the whole state: sending TBSTATE_CHECKED alone (0x01) also disables the button, while
// 0x05 checks it and keeps it enabled.
#define TB_SETSTATE              (WM_USER + 17)
#define TB_GETSTATE              (WM_USER + 18)
#define TB_ADDBITMAP             (WM_USER + 19)
#define TB_ADDBUTTONSA           (WM_USER + 20)
#define TB_INSERTBUTTONA         (WM_USER + 21)
// Takes a position, not a command id, as TB_GETBUTTON and TB_GETITEMRECT do; TB_COMMANDTOINDEX
// converts an id first. Deleting shifts the later positions down by one.
#define TB_DELETEBUTTON          (WM_USER + 22)
#define TB_GETBUTTON             (WM_USER + 23)
#define TB_BUTTONCOUNT           (WM_USER + 24)
#define TB_COMMANDTOINDEX        (WM_USER + 25)
#define TB_SAVERESTOREA          (WM_USER + 26)
#define TB_CUSTOMIZE             (WM_USER + 27)
#define TB_ADDSTRINGA            (WM_USER + 28)
#define TB_GETITEMRECT           (WM_USER + 29)
// Tells the control which version of TBBUTTON the caller was built with; send sizeof(TBBUTTON)
// before adding buttons.
#define TB_BUTTONSTRUCTSIZE      (WM_USER + 30)
#define TB_SETBUTTONSIZE         (WM_USER + 31)
// Must come before bitmaps are added, since the control cuts them into images of this size.
#define TB_SETBITMAPSIZE         (WM_USER + 32)
// Send it after changing the button or bitmap size or adding strings, so that the toolbar fits its
// new contents.
#define TB_AUTOSIZE              (WM_USER + 33)
#define TB_GETTOOLTIPS           (WM_USER + 35)
#define TB_SETTOOLTIPS           (WM_USER + 36)
#define TB_SETPARENT             (WM_USER + 37)
#define TB_SETROWS               (WM_USER + 39)
#define TB_GETROWS               (WM_USER + 40)
#define TB_SETCMDID              (WM_USER + 42)
#define TB_CHANGEBITMAP          (WM_USER + 43)
#define TB_GETBITMAP             (WM_USER + 44)
#define TB_GETBUTTONTEXTA        (WM_USER + 45)
#define TB_REPLACEBITMAP         (WM_USER + 46)
#define TB_SETINDENT             (WM_USER + 47)
#define TB_SETIMAGELIST          (WM_USER + 48)
#define TB_GETIMAGELIST          (WM_USER + 49)
#define TB_LOADIMAGES            (WM_USER + 50)
#define TB_GETRECT               (WM_USER + 51)
#define TB_SETHOTIMAGELIST       (WM_USER + 52)
#define TB_GETHOTIMAGELIST       (WM_USER + 53)
#define TB_SETDISABLEDIMAGELIST  (WM_USER + 54)
#define TB_GETDISABLEDIMAGELIST  (WM_USER + 55)
#define TB_SETSTYLE              (WM_USER + 56)
#define TB_GETSTYLE              (WM_USER + 57)
#define TB_GETBUTTONSIZE         (WM_USER + 58)
#define TB_SETBUTTONWIDTH        (WM_USER + 59)
#define TB_SETMAXTEXTROWS        (WM_USER + 60)
#define TB_GETTEXTROWS           (WM_USER + 61)
#define TB_GETBUTTONINFOA        (WM_USER + 65)
#define TB_SETBUTTONINFOA        (WM_USER + 66)
#define TB_HITTEST               (WM_USER + 69)
#define TB_SETDRAWTEXTFLAGS      (WM_USER + 70)
#define TB_GETHOTITEM            (WM_USER + 71)
#define TB_SETHOTITEM            (WM_USER + 72)
#define TB_SETANCHORHIGHLIGHT    (WM_USER + 73)
#define TB_GETANCHORHIGHLIGHT    (WM_USER + 74)
#define TB_MAPACCELERATORA       (WM_USER + 78)
#define TB_GETINSERTMARK         (WM_USER + 79)
#define TB_SETINSERTMARK         (WM_USER + 80)
#define TB_INSERTMARKHITTEST     (WM_USER + 81)
#define TB_MOVEBUTTON            (WM_USER + 82)
#define TB_GETMAXSIZE            (WM_USER + 83)
#define TB_SETEXTENDEDSTYLE      (WM_USER + 84)
#define TB_GETEXTENDEDSTYLE      (WM_USER + 85)
#define TB_GETPADDING            (WM_USER + 86)
#define TB_SETPADDING            (WM_USER + 87)
#define TB_ADDBUTTONS            TB_ADDBUTTONSA
#define TB_INSERTBUTTON          TB_INSERTBUTTONA
#define TB_SAVERESTORE           TB_SAVERESTOREA
#define TB_ADDSTRING             TB_ADDSTRINGA
#define TB_GETBUTTONTEXT         TB_GETBUTTONTEXTA
#define TB_GETBUTTONINFO         TB_GETBUTTONINFOA
#define TB_SETBUTTONINFO         TB_SETBUTTONINFOA
#define TB_MAPACCELERATOR        TB_MAPACCELERATORA

// TB_GETBUTTONINFO / TB_SETBUTTONINFO: a button by command id (or by index with TBIF_BYINDEX).
typedef struct {
  // Set to sizeof(TBBUTTONINFO) before the call; the control uses it to recognise the record.
  UINT cbSize;
  DWORD dwMask;  // TBIF_*
  // Read or changed only with TBIF_COMMAND; the button to act on is named by the message's WPARAM.
  int idCommand;
  int iImage;
  BYTE fsState;
  BYTE fsStyle;
  WORD cx;
  DWORD_PTR lParam;
  LPSTR pszText;
  // Size of the buffer at pszText, needed when reading the text.
  int cchText;
} TBBUTTONINFOA, *LPTBBUTTONINFOA;
typedef TBBUTTONINFOA TBBUTTONINFO;
typedef LPTBBUTTONINFOA LPTBBUTTONINFO;

#define TBIF_IMAGE   0x00000001
#define TBIF_TEXT    0x00000002
#define TBIF_STATE   0x00000004
#define TBIF_STYLE   0x00000008
#define TBIF_LPARAM  0x00000010
#define TBIF_COMMAND 0x00000020
#define TBIF_SIZE    0x00000040
// Makes the WPARAM a position, which also reaches separators and buttons that share an id.
#define TBIF_BYINDEX 0x80000000

// Notifications.
#define TBN_FIRST           (0U - 700U)
// Numerically the lower end, as the codes count down: TBN_DROPDOWN is 0U - 710U.
#define TBN_LAST            (0U - 720U)
#define TBN_GETBUTTONINFOA  (TBN_FIRST - 0)
#define TBN_BEGINDRAG       (TBN_FIRST - 1)
#define TBN_ENDDRAG         (TBN_FIRST - 2)
#define TBN_BEGINADJUST     (TBN_FIRST - 3)
#define TBN_ENDADJUST       (TBN_FIRST - 4)
#define TBN_RESET           (TBN_FIRST - 5)
#define TBN_QUERYINSERT     (TBN_FIRST - 6)
#define TBN_QUERYDELETE     (TBN_FIRST - 7)
#define TBN_TOOLBARCHANGE   (TBN_FIRST - 8)
#define TBN_CUSTHELP        (TBN_FIRST - 9)
#define TBN_DROPDOWN        (TBN_FIRST - 10)
#define TBN_HOTITEMCHANGE   (TBN_FIRST - 13)
#define TBN_DRAGOUT         (TBN_FIRST - 14)
#define TBN_DELETINGBUTTON  (TBN_FIRST - 15)
#define TBN_GETDISPINFOA    (TBN_FIRST - 16)
#define TBN_GETINFOTIPA     (TBN_FIRST - 18)
// Equals 0U - 723U and so lies beyond TBN_LAST; a range test that ends there does not catch it.
#define TBN_INITCUSTOMIZE   (TBN_FIRST - 23)
#define TBN_GETBUTTONINFO   TBN_GETBUTTONINFOA

// TBN_DROPDOWN's answers; TBN_INITCUSTOMIZE's answer that hides the Help button.
#define TBDDRET_DEFAULT      0
// The parent did not handle the drop-down; TBDDRET_DEFAULT says it did, and TBDDRET_TREATPRESSED
// asks for an ordinary click.
#define TBDDRET_NODEFAULT    1
#define TBDDRET_TREATPRESSED 2
#define TBNRF_HIDEHELP       0x00000001

// The record of most toolbar notifications (TBN_GETBUTTONINFO fills tbButton and pszText).
typedef struct tagNMTOOLBARA {
  NMHDR hdr;
  // A command id for notifications such as TBN_DROPDOWN, but a zero-based position for
  // TBN_GETBUTTONINFO, where the parent returns TRUE as long as there is a button to describe.
  int iItem;
  TBBUTTON tbButton;
  int cchText;
  LPSTR pszText;
  RECT rcButton;
} NMTOOLBARA, *LPNMTOOLBARA;
typedef NMTOOLBARA NMTOOLBAR;
typedef LPNMTOOLBARA LPNMTOOLBAR;

typedef struct tagNMTBHOTITEM {
  NMHDR hdr;
  // Without meaning when dwFlags has HICF_ENTERING, as no button was hot before; idNew likewise
  // with HICF_LEAVING.
  int idOld;
  int idNew;
  DWORD dwFlags;  // HICF_*
} NMTBHOTITEM, *LPNMTBHOTITEM;

// Zero, so it cannot be tested with AND: it is the case where no cause bit is set.
#define HICF_OTHER       0x00000000
#define HICF_MOUSE       0x00000001
#define HICF_ARROWKEYS   0x00000002
#define HICF_ACCELERATOR 0x00000004
#define HICF_DUPACCEL    0x00000008
#define HICF_ENTERING    0x00000010
#define HICF_LEAVING     0x00000020
#define HICF_RESELECT    0x00000040
#define HICF_LMOUSE      0x00000080
#define HICF_TOGGLEDROPDOWN 0x00000100

// NM_CUSTOMDRAW from a toolbar.
typedef struct _NMTBCUSTOMDRAW {
  // Stays first so that code knowing only NMCUSTOMDRAW, or only its NMHDR, can read the same
  // pointer; the fields after it are the toolbar's additions, whose colours the parent may change
  // while handling the item's prepaint stage.
  NMCUSTOMDRAW nmcd;
  HBRUSH hbrMonoDither;
  HBRUSH hbrLines;
  HPEN hpenLines;
  COLORREF clrText;
  COLORREF clrMark;
  COLORREF clrTextHighlight;
  COLORREF clrBtnFace;
  COLORREF clrBtnHighlight;
  COLORREF clrHighlightHotTrack;
  RECT rcText;
  int nStringBkMode;
  int nHLStringBkMode;
  int iListGap;
} NMTBCUSTOMDRAW, *LPNMTBCUSTOMDRAW;

// A toolbar child of hwnd with the buttons given, its images the nBitmaps images of bitmap
// wBMID of hBMInst (NULL: wBMID is an HBITMAP); NULL on failure.
W32_API HWND WINAPI CreateToolbarEx(HWND hwnd, DWORD ws, UINT wID, int nBitmaps, HINSTANCE hBMInst,
                                    UINT_PTR wBMID, LPCTBBUTTON lpButtons, int iNumButtons, int dxButton,
                                    int dyButton, int dxBitmap, int dyBitmap, UINT uStructSize);
