/*
 * Holds the main frame's and pop-up menus and the accelerator tables as resource-script text, and
 * hands them to the toolkit. Three fragments shared by several menus are spliced into one long
 * string, kProgramMenus, when the program's static data is set up. RegisterProgramMenus parses
 * that string, then the accelerator text, then adds the map menus, and remembers the outcome.
 * RegisterContextMenus runs after it, because it offers the workspace only those menu ids that are
 * already registered. A command id is the link between a menu item, its accelerator and its
 * handler, so the same number must be used in each place.
 */
#include "app/ProgramMenus.h"

#include <string>

#include "afx/Frame.h"
#include "afx/Input.h"
#include "docking/Docking.h"
#include "core/Messages.h"
#include "resources/menus/MapMenus.h"

namespace {
// The managers' sub-menu (the View menu, the objects' context menu and the
// tool-bar context menu), the program's tool bars (the View menu, menus 121
// and 123) and the user tool bars (menus 121 and 123).
const char kMenuManagers[] = R"(
    POPUP "&Managers"
      MENUITEM "&Data Manager" 1039
      MENUITEM "&Coordinates Manager" 1187
      MENUITEM "&Object Manager" 1040
      MENUITEM "Property &Inspector" 1048
      MENUITEM "&Layer Manager" 1038
      MENUITEM "In&set Manager" 1296
      MENUITEM "&Territory Manager" 1202
      MENUITEM SEPARATOR
      MENUITEM "Toggle All &Managers" 1268
    END)";
// A bare run of items with no POPUP or END of its own, so it has to be spliced inside a popup that
// the surrounding text opens and closes. The ids are not one range: 1208 stands between 1181 and
// 1182 in menu order, so a test for "a program tool bar" can't be a simple comparison with 1180
// and 1186. The text starts with a line break and ends without one; whatever follows it must begin
// on a new line, as the user tool bars' text and the raw strings around it do.
const char kMenuToolBars[] = R"(
      MENUITEM "&Standard" 1180
      MENUITEM "&Drawing" 1181
      MENUITEM "New &Boundaries" 1208
      MENUITEM "&Map" 1182
      MENUITEM "Map &Accessories" 1183
      MENUITEM "&View" 1184
      MENUITEM "Da&ta" 1185
      MENUITEM "&Find" 1186)";
// Item n has the id 1209 + n: "User Toolbar 1" is 1210 and "User Toolbar 10" is 1219. Like the
// program tool bars' text it has no POPUP or END. Its leading line break keeps its first item
// apart from the "&Find" item when the two texts are joined directly, as menus 121 and 123 do. The
// main menu does not use it: there the one placeholder 1220 stands for the user tool bars.
const char kMenuUserToolBars[] = R"(
      MENUITEM "User Toolbar 1" 1210
      MENUITEM "User Toolbar 2" 1211
      MENUITEM "User Toolbar 3" 1212
      MENUITEM "User Toolbar 4" 1213
      MENUITEM "User Toolbar 5" 1214
      MENUITEM "User Toolbar 6" 1215
      MENUITEM "User Toolbar 7" 1216
      MENUITEM "User Toolbar 8" 1217
      MENUITEM "User Toolbar 9" 1218
      MENUITEM "User Toolbar 10" 1219)";

// The main frame's menu (100), the map's context menus: view (104), one
// object (105), several objects (106) and the inset box (129), the tool bars'
// list (121, in place of the Toolbars placeholder 1220) and the tool-bar
// context menu (123). The user tool bars 1210-1219 are named by the toolkit.
const std::string kProgramMenus = std::string() + R"(
MENU 100
  POPUP "&File"
    MENUITEM "&New\tCtrl+N" 57600
    MENUITEM "&Open...\tCtrl+O" 57601
    MENUITEM "&Close" 57602
    MENUITEM "&Save\tCtrl+S" 57603
    MENUITEM "Save &As..." 57604
    MENUITEM SEPARATOR
    MENUITEM "&Import..." 1000
    MENUITEM "&Export..." 1001
    MENUITEM SEPARATOR
    MENUITEM "Load &Data...\tCtrl+G" 1002
    MENUITEM "&WorkSheet\tCtrl+W" 1003
    MENUITEM "&Reload Data" 1281
    MENUITEM "Crea&te Data" 1008
    MENUITEM SEPARATOR
    MENUITEM "&Print...\tCtrl+P" 57607
    MENUITEM "P&rint Setup..." 57606
    MENUITEM "Page Set&up..." 1004
    MENUITEM SEPARATOR
    MENUITEM "Close A&ll" 1007
    MENUITEM SEPARATOR
    MENUITEM "Recent File" 57616 GRAYED
    MENUITEM SEPARATOR
    MENUITEM "E&xit" 57665
  END
  POPUP "&Edit"
    MENUITEM "&Undo\tCtrl+Z" 57643
    MENUITEM "&Redo\tCtrl+Y" 57644
    MENUITEM SEPARATOR
    MENUITEM "Cu&t\tCtrl+X" 57635
    MENUITEM "&Copy\tCtrl+C" 57634
    MENUITEM "&Paste\tCtrl+V" 57637
    MENUITEM "Paste &Special..." 57639
    MENUITEM "Paste &Documents..." 1323
    MENUITEM "Break &Metafile" 1189
    MENUITEM SEPARATOR
    MENUITEM "Select &All" 1013
    MENUITEM "I&nvert Selection" 1017
    MENUITEM "&Block Select" 1015
    MENUITEM "Se&lect...\tF6" 1014
    MENUITEM "Select/Deselect From L&ist...\tF7" 1016
    MENUITEM "Copy to Anot&her Layer..." 1011
    MENUITEM "Mo&ve to Another Layer..." 1012
    MENUITEM SEPARATOR
    MENUITEM "&Find..." 1019
    MENUITEM "Find &Next" 1020
    MENUITEM SEPARATOR
    MENUITEM "&Query..." 1120
    MENUITEM "Qu&ery Map Data..." 1121
    MENUITEM "&Bordering Neighbors..." 1240
  END
  POPUP "&View"
    POPUP "&Toolbars"
)" + kMenuToolBars + R"(
      MENUITEM "User Toolbars" 1220
    END
    MENUITEM "&Status Bar" 59393
)" + kMenuManagers + R"(
    MENUITEM "Do&cument Tabs" 1047
    MENUITEM "&Customize..." 1037
    MENUITEM "Reset Docking &Windows" 1310
    MENUITEM SEPARATOR
    MENUITEM "&Fit to Window" 1021
    MENUITEM "Vie&w Page" 1022
    MENUITEM "Zoom &In" 1025
    MENUITEM "Zoom &Out" 1026
    MENUITEM "Zoom &Rectangle" 1027
    MENUITEM "F&ull Screen" 1024
    MENUITEM "Show O&bjects..." 1034
  END
  POPUP "&Map"
    MENUITEM "Map &Wizard..." 1328
    MENUITEM SEPARATOR
    MENUITEM "Gratic&ule..." 1198
    MENUITEM "M&ap Collar..." 1206
    MENUITEM "&Geocode..." 1243
    MENUITEM "&Street Map..." 1312
    MENUITEM SEPARATOR
    MENUITEM "Bro&wse Database Records..." 1132
    MENUITEM "Query with Data&base..." 1320
    MENUITEM "Reload Data&base" 1321
    MENUITEM SEPARATOR
    MENUITEM "&Calibration..." 1097
    MENUITEM "Te&xt Look-Up Table..." 1207
    MENUITEM "&Reproject Data File..." 1241
    MENUITEM "Digiti&ze" 1105
  END
  POPUP "&Analysis"
    MENUITEM "Query within &Range..." 1122
    MENUITEM "Records in Regio&ns..." 1129
    MENUITEM "&Bordering Neighbors..." 1240
    MENUITEM "Auto Buffer &Zone..." 1123
    MENUITEM SEPARATOR
    MENUITEM "Distance of Tra&vel..." 1134
    MENUITEM "&Shortest Path..." 1137
    MENUITEM "Tab&ulated Distance..." 1138
    MENUITEM "&Closest Neighbor" 1135
    MENUITEM "&Weighted Mean Center..." 1267
    MENUITEM SEPARATOR
    MENUITEM "Thin Boundar&y..." 1109
    MENUITEM "Smooth Boun&dary..." 1110
    MENUITEM "&Disperse Points..." 1077
    MENUITEM "A&uto Rearrange Text..." 1078
    MENUITEM "&Sort Objects..." 1209
    MENUITEM "Boundary Back&drop..." 1205
    MENUITEM SEPARATOR
    POPUP "Re&ports"
      MENUITEM "&Boundary Centroids..." 1044
      MENUITEM "&Map Document..." 1045
    END
  END
  POPUP "&Tools"
    MENUITEM "User Tools" 1221
    MENUITEM "Con&vert Street Sources..." 1311
    MENUITEM SEPARATOR
    MENUITEM "&Customize..." 1037
  END
  POPUP "&Window"
    MENUITEM "&New Window" 57648
    MENUITEM "&Cascade" 57650
    MENUITEM "&Tile" 57651
    MENUITEM "&Arrange Icons" 57649
  END
  POPUP "&Help"
    MENUITEM "&Contents" 57666
    MENUITEM "&Menu Commands" 1150
    MENUITEM "Aut&omation Help" 1159
    MENUITEM "&Tutorial" 1151
    MENUITEM SEPARATOR
    MENUITEM "Check for &Update" 1158 GRAYED
    MENUITEM "&About Loxmere" 57664
  END
END
MENU 104
  POPUP "View"
    MENUITEM "Select &All" 1013
    MENUITEM "&Paste" 57637
    MENUITEM SEPARATOR
    MENUITEM "Move/Si&ze Inset" 1266
    MENUITEM "Fi&t to Inset Box" 1295
    MENUITEM "&Fit to Window" 1021
    MENUITEM "Vie&w Page" 1022
    MENUITEM "Drawing &Grid" 1036
    MENUITEM SEPARATOR
    MENUITEM "I&mport..." 1000
    MENUITEM SEPARATOR
    MENUITEM "Scal&e..." 1245
    MENUITEM "Con&vert Map Projection..." 1098
    MENUITEM SEPARATOR
    MENUITEM "Map Pr&operties..." 1136
  END
END
MENU 105
  POPUP "Object"
    MENUITEM "Cu&t" 57635
    MENUITEM "&Copy" 57634
    MENUITEM "&Paste" 57637
    MENUITEM "D&elete" 57632
    MENUITEM SEPARATOR
    MENUITEM "I&nvert Selection" 1017
    MENUITEM SEPARATOR
    MENUITEM "Move/Si&ze Inset" 1266
    MENUITEM "&Fit to Inset Box" 1295
    MENUITEM "Zoom &Selected" 1028
    POPUP "&Order"
      MENUITEM "Move to &Front" 1070
      MENUITEM "Move For&ward" 1072
      MENUITEM "Move Bac&kward" 1073
      MENUITEM "Move to &Back" 1071
    END
    MENUITEM "Split Islan&ds/Lakes" 1101
    POPUP "Chan&ge Boundary Type"
      MENUITEM "&Points to Curve" 1168
      MENUITEM "&Curve to Points" 1169
      MENUITEM "C&urve to Area" 1112
      MENUITEM "Cu&rve to Area with Shared Border" 1165
      MENUITEM "Symm&etric Shape to Area" 1117
      MENUITEM "&Area to Curve" 1113
      MENUITEM "&Spline to Regular Object" 1264
    END
    MENUITEM "Mo&ve Centroids" 1108
    MENUITEM "Thin Boundar&y..." 1109
    MENUITEM "Smooth Bo&undary..." 1110
    MENUITEM "&Rotate..." 1074
    MENUITEM "Free Rot&ate" 1075
    MENUITEM "Res&hape" 1115
    MENUITEM SEPARATOR
)" + kMenuManagers + R"(
  END
END
MENU 106
  POPUP "Objects"
    MENUITEM "Cu&t" 57635
    MENUITEM "&Copy" 57634
    MENUITEM "&Paste" 57637
    MENUITEM "D&elete" 57632
    MENUITEM SEPARATOR
    MENUITEM "I&nvert Selection" 1017
    MENUITEM SEPARATOR
    MENUITEM "Move/Si&ze Inset" 1266
    MENUITEM "&Fit to Inset Box" 1295
    MENUITEM "Zoom &Selected" 1028
    POPUP "&Order"
      MENUITEM "Move to &Front" 1070
      MENUITEM "Move For&ward" 1072
      MENUITEM "Move Bac&kward" 1073
      MENUITEM "Move to &Back" 1071
    END
    MENUITEM "Combine Islan&ds/Lakes" 1102
    MENUITEM "Re&verse Islands/Lakes" 1114
    POPUP "Chan&ge Boundary Type"
      MENUITEM "&Points to Curve" 1168
      MENUITEM "&Curve to Points" 1169
      MENUITEM "C&urve to Area" 1112
      MENUITEM "Cu&rve to Area with Shared Border" 1165
      MENUITEM "Symm&etric Shape to Area" 1117
      MENUITEM "&Area to Curve" 1113
      MENUITEM "&Spline to Regular Object" 1264
    END
    POPUP "New Bo&undaries"
      MENUITEM "C&onnect Curves" 1111
      MENUITEM "Brea&k Curve" 1116
      MENUITEM "B&reak Curves at Intersection" 1118
      MENUITEM "U&nion of Areas..." 1103
      MENUITEM "&Intersect Areas..." 1104
      MENUITEM "Diff&erence of Areas..." 1167
      MENUITEM "Divide &Area..." 1166
      MENUITEM "Triang&ulation..." 1190
      MENUITEM "&Thiessen Polygons..." 1191
      MENUITEM "Intersection &Points..." 1192
      MENUITEM "Enclo&se..." 1194
      MENUITEM "&Convex Hull..." 1193
      MENUITEM "&Weighted Mean Center..." 1267
    END
    MENUITEM "Mo&ve Centroids" 1108
    MENUITEM "Thin Boundar&y..." 1109
    MENUITEM "&Rotate..." 1074
    MENUITEM "Free Rot&ate" 1075
    POPUP "Al&ign Objects"
      MENUITEM "&Left" 1300
      MENUITEM "Horizontal &Center" 1301
      MENUITEM "&Right" 1302
      MENUITEM SEPARATOR
      MENUITEM "&Top" 1303
      MENUITEM "&Vertical Center" 1304
      MENUITEM "&Bottom" 1305
    END
    MENUITEM SEPARATOR
)" + kMenuManagers + R"(
  END
END
MENU 121
  POPUP "Toolbars"
)" + kMenuToolBars + kMenuUserToolBars + R"(
  END
END
MENU 123
  POPUP "Toolbar"
    MENUITEM "&Customize..." 1037
    MENUITEM "Do&cument Tabs" 1047
)" + kMenuManagers + R"(
    MENUITEM "&Status Bar" 59393
    MENUITEM SEPARATOR
)" + kMenuToolBars + kMenuUserToolBars + R"(
  END
END
MENU 129
  POPUP "Inset"
    MENUITEM "Move/Si&ze Inset" 1266
    MENUITEM "&Fit to Inset Box" 1295
    POPUP "Z&oom"
      MENUITEM "Real&time" 1029
      MENUITEM "&In" 1025
      MENUITEM "&Out" 1026
      MENUITEM "&Rectangle" 1027
      MENUITEM "&Selected" 1028
    END
    MENUITEM "Pan Real&time" 1030
    MENUITEM SEPARATOR
    MENUITEM "&Properties..." 1286
  END
END
MENU 103
  POPUP "&File"
    MENUITEM "&Open...\tCtrl+O" 57601
    MENUITEM "&Save\tCtrl+S" 57603
    MENUITEM "Save &As...\tCtrl+A" 57604
  END
  POPUP "&Edit"
    MENUITEM "&Undo\tCtrl+Z" 57643
    MENUITEM SEPARATOR
    MENUITEM "Cu&t\tCtrl+X" 57635
    MENUITEM "&Copy\tCtrl+C" 57634
    MENUITEM "&Paste\tCtrl+V" 57637
    MENUITEM "&Delete\tDel" 57632
    MENUITEM SEPARATOR
    MENUITEM "&Select All" 57642
  END
END
)";


// The accelerators of the main frame (100); a map document window's keys
// (101, resources/menus) are tried first. 103: the digitized coordinates'
// editor.
const char kProgramAccelerators[] = R"(
ACCELERATORS 100
  "N" 57600 VIRTKEY CONTROL
  "O" 57601 VIRTKEY CONTROL
  "S" 57603 VIRTKEY CONTROL
  "P" 57607 VIRTKEY CONTROL
END
ACCELERATORS 103
  "O" 57601 VIRTKEY CONTROL
  "S" 57603 VIRTKEY CONTROL
  "A" 57604 VIRTKEY CONTROL
  "Z" 57643 VIRTKEY CONTROL
  VK_BACK 57643 VIRTKEY ALT
  "X" 57635 VIRTKEY CONTROL
  VK_INSERT 57634 VIRTKEY CONTROL
  "C" 57634 VIRTKEY CONTROL
  VK_INSERT 57637 VIRTKEY SHIFT
  "V" 57637 VIRTKEY CONTROL
END
)";
}  // namespace

// Safe to call repeatedly: the first call does the work and later calls return the same answer
// without parsing anything again. A failure is remembered too, so calling it again is no retry. It
// has to run before the main frame loads its resource 100 and before RegisterContextMenus looks up
// its ids.
bool RegisterProgramMenus()
{
  // The initializer of a local static runs once, at the first call, and the language makes other
  // threads wait for it. Registering and reporting both happen inside it, so a bad menu text gives
  // one message however many callers ask.
  static const bool registered = [] {
    CString error;
    // The three registrations run in this order and stop at the first that fails, so error holds
    // the text of that failure and is not overwritten by a later step. If the menus fail, for
    // example, neither the accelerator tables nor the map menus are tried. What was registered
    // before the failure is not taken back here.
    bool ok = AfxRegisterMenus(kProgramMenus.c_str(), &error) &&
              AfxRegisterAcceleratorTables(kProgramAccelerators, &error) && RegisterMapMenus(&error);
    // The failure is reported but does not end the program here; the caller gets false and
    // decides. Message number 0 goes with a format string given in place, into which the toolkit's
    // error text is put.
    if (!ok) {
      SET_ERRLOC();
      ReportError(0, "menus: %s", static_cast<const char*>(error));
    }
    return ok;
  }();
  return registered;
}

// Matches fixed names to menu ids and adds each pair to the workspace's manager. It may be called
// on a workspace that has no context-menu manager yet. The result counts successful additions, not
// table rows, so a number below eleven can be normal.
int RegisterContextMenus(CBCGPWorkspace& workspace)
{
  // The table is constant and shared by all calls. Ids 104, 105, 106 and 129 are defined by
  // kProgramMenus above; the other seven are offered only when some other registration has
  // supplied them. A new context menu needs its text registered under the same id as its row here,
  // otherwise the row is skipped without a message.
  static const struct {
    const char* name;
    UINT id;
  } menus[] = {
      {"Object context menu", 105},          {"Multi-object context menu", 106},
      {"Worksheet context menu", 107},       {"View context menu", 104},
      {"Layer Manager context menu", 122},   {"Inset Manager context menu", 126},
      {"Inset box context menu", 129},       {"Object Manager context menu", 124},
      {"Territory Manager context menu", 125}, {"Data Manager context menu", 127},
      {"Coordinates Manager context menu", 128},
  };
  // The start-up step for the docking managers has normally made the manager already. A workspace
  // created later, by the main-frame step's fallback, arrives without one, and this line covers
  // that case while leaving an existing manager and its menus alone.
  if (!workspace.GetContextMenuManager())
    workspace.InitContextMenuManager();
  // Fetched again after the possible initialization above, since the first look may have found
  // none. It can still be null if the initialization did not succeed, which the loop checks.
  CBCGPContextMenuManager* manager = workspace.GetContextMenuManager();
  int added = 0;
  // The tests run left to right: an unregistered id is passed over before the manager is asked,
  // and a missing manager makes every row fail, so the result is then 0. If only menus 104, 105,
  // 106 and 129 exist and AddMenu accepts them, added ends at 4.
  for (const auto& m : menus)
    if (AfxHasMenu(m.id) && manager && manager->AddMenu(m.name, m.id))
      ++added;
  return added;
}

