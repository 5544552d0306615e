/* Walks a window's UI Automation tree from another process, as a screen reader does, through
   the UIA client API of uiautomationcore.dll (loaded at run time: MinGW ships no import library
   for it), printing each element's control type and name.
     uia-walk.exe ["window title"]      (default: the Windows test host's window)
   Built and run under Wine by tools/windows/uia-walk.sh. */
#include <windows.h>
#include <oleauto.h>
#include <stdio.h>

/* Finds a top-level window by its title, asks UI Automation for that window's root node, and
   prints the tree below it depth first, one indented line per element. The types here restate the
   DLL's own declarations, so their layout and calling convention must match what it expects. wmain
   must fill the static function pointers before walk runs, since step and print call through them.
   The element count is shared too: it limits the walk and gives the closing total. */
typedef void* HUIANODE;
struct UiaCondition { int ConditionType; };
struct UiaCacheRequest { struct UiaCondition* pViewCondition; int Scope; int* pProperties; int cProperties; int* pPatterns; int cPatterns; int mode; };
typedef HRESULT (WINAPI *NodeFromHandle) (HWND, HUIANODE*);
typedef HRESULT (WINAPI *GetPropertyValue) (HUIANODE, int, VARIANT*);
typedef HRESULT (WINAPI *Navigate) (HUIANODE, int, struct UiaCondition*, struct UiaCacheRequest*, SAFEARRAY**, BSTR*);
typedef HRESULT (WINAPI *NodeFromVariant) (VARIANT*, HUIANODE*);
typedef BOOL (WINAPI *NodeRelease) (HUIANODE);

static NodeFromHandle nodeFromHandle; static GetPropertyValue getProperty; static Navigate navigate;
static NodeFromVariant nodeFromVariant; static NodeRelease nodeRelease;
static int count = 0;

/* Returns the neighbouring node in the given direction, or NULL when navigation fails or yields no
   data. The caller owns the result and must release it. */
static HUIANODE step (HUIANODE node, int direction)
{
    struct UiaCondition trueCondition = { 0 };
    int props[1] = { 30005 };
    struct UiaCacheRequest request = { &trueCondition, 1, props, 1, NULL, 0, 1 };
    SAFEARRAY* data = NULL; BSTR tree = NULL;
    HRESULT hr = navigate (node, direction, &trueCondition, &request, &data, &tree);
    if (FAILED (hr) || data == NULL) return NULL;
    /* The returned array has two dimensions, so the index needs two entries; { 0, 0 } picks the
       node itself. */
    LONG idx[2] = { 0, 0 }; VARIANT v; VariantInit (&v);
    HUIANODE out = NULL;
    if (SUCCEEDED (SafeArrayGetElement (data, idx, &v))) nodeFromVariant (&v, &out);
    SafeArrayDestroy (data); if (tree) SysFreeString (tree);
    return out;
}

static void print (HUIANODE node, int depth)
{
    VARIANT name, type; VariantInit (&name); VariantInit (&type);
    getProperty (node, 30005, &name); getProperty (node, 30003, &type);
    /* The empty string padded to depth * 2 makes the indent, so depth 3 gives six spaces. A
       property that could not be read leaves its variant empty and prints as -1 or "". */
    wprintf (L"%*ls%d \"%ls\"\n", depth * 2, L"", type.vt == VT_I4 ? type.lVal : -1, name.vt == VT_BSTR && name.bstrVal ? name.bstrVal : L"");
    VariantClear (&name); VariantClear (&type);
}

static void walk (HUIANODE node, int depth)
{
    /* Depths 0 to 8 are printed. The count is tested before it grows, so at most 301 elements
       appear. */
    if (node == NULL || depth > 8 || count > 300) return;
    print (node, depth); fflush (stdout); ++count;
    HUIANODE child = step (node, 3);
    while (child != NULL)
    {
        walk (child, depth + 1);
        /* The sibling is reached from child, so this must come before child is released. */
        HUIANODE next = step (child, 1);
        nodeRelease (child);
        child = next;
    }
}

int wmain (int argc, wchar_t** argv)
{
    const wchar_t* title = argc > 1 ? argv[1] : L"TRUKO test host";
    HWND hwnd = NULL;
    /* Polls up to 150 times, 100 ms apart, giving the window about 15 seconds to appear. */
    for (int i = 0; i < 150 && hwnd == NULL; ++i) { hwnd = FindWindowW (NULL, title); if (! hwnd) Sleep (100); }
    if (hwnd == NULL) { wprintf (L"no window \"%ls\"\n", title); return 2; }
    Sleep (2000);
    CoInitializeEx (NULL, COINIT_MULTITHREADED);
    HMODULE dll = LoadLibraryW (L"uiautomationcore.dll");
    nodeFromHandle = (NodeFromHandle) GetProcAddress (dll, "UiaNodeFromHandle");
    getProperty = (GetPropertyValue) GetProcAddress (dll, "UiaGetPropertyValue");
    navigate = (Navigate) GetProcAddress (dll, "UiaNavigate");
    nodeFromVariant = (NodeFromVariant) GetProcAddress (dll, "UiaHUiaNodeFromVariant");
    nodeRelease = (NodeRelease) GetProcAddress (dll, "UiaNodeRelease");
    if (! nodeFromHandle || ! getProperty || ! navigate || ! nodeFromVariant || ! nodeRelease) { wprintf (L"missing entry points\n"); return 3; }
    wprintf (L"window found, asking UIA\n"); fflush (stdout);
    HUIANODE root = NULL;
    HRESULT hr = nodeFromHandle (hwnd, &root);
    if (FAILED (hr) || root == NULL) { wprintf (L"UiaNodeFromHandle: 0x%08lx\n", (unsigned long) hr); return 4; }
    wprintf (L"root node 0x%p\n", root); fflush (stdout);
    walk (root, 0);
    wprintf (L"%d elements\n", count);
    return 0;
}
