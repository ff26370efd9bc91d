// The map document's commands in the program's real windows, off screen: the
// whole start-up with every subsystem joined, a new map whose active layer
// holds objects of each kind, and the main frame that routes the commands to
// the map view. One table holds each command's menu text (with its key), its
// keys, its prompt and its enabling in the states that the rules name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "afx/CmdTarget.h"
#include "afx/Frame.h"
#include "afx/Input.h"
#include "afx/Wnd.h"
#include "app/DocTemplates.h"
#include "app/MainFrame.h"
#include "app/SplashWindow.h"
#include "app/ProgramStartup.h"
#include "app/tests/program_startup_fixture.h"
#include "base/Geometry.h"
#include "base/Undo.h"
#include "docking/Docking.h"
#include "core/StringTable.h"
#include "document/InsetList.h"
#include "document/PlotDoc.h"
#include "document/PlotLayer.h"
#include "mapview/PlotView.h"
#include "objects/DL_Area.h"
#include "objects/DL_Bitmap.h"
#include "objects/DL_Curve.h"
#include "objects/DL_Metafile.h"
#include "objects/DL_Point.h"
#include "objects/DL_Solid.h"
#include "objects/DL_Text.h"
#include "objects/DisplayList.h"
#include "objects/tests/image_test_support.h"
#include "panes/InsetManagerBar.h"
#include "panes/LayerManagerBar.h"
#include "panes/ObjectManagerBar.h"
#include "shell/MapApp.h"
#include "view/DrawingContexts.h"
#include "vazudur2/VKBitmap.h"
#include "ProgramParts.h"
#include "program_fixture.h"
#include "square_picture.h"
#include "link/WorksheetLinks.h"
#include "linkcommands/WorksheetFind.h"
#include "thematic/ClassedAreaRecords.h"
#include "testmain/TestInput.h"
#include "worksheet/LXWorksheet.h"
#include "worksheet/WksLibrary.h"

namespace {

// One command of the map document. menu: the item's text in menu 101 (with
// the key after a tab), "" for a command without a menu entry. keys: the
// keys of accelerator table 101 ("|" between them). prompt: the string of
// the command's id ("" none). selection: what is selected when the enabling
// is checked (a: one area, A: two areas, c: one curve, C: two curves, p: one
// point, P: two points, r: a rectangle, b: the bitmap, m: the metafile,
// several letters together). expected: enabled with that selection in the
// plain state (an unlocked, visible base-map layer, no inset), with the
// layer locked, as a prism layer, as a cartogram layer, with an active inset
// and with nothing selected ('1', '0', '-' not looked at); "pane": as the
// manager pane's own state says; "undo": the journal's state.
struct CommandRow {
  // This one number finds the menu item, the accelerators and the prompt string, so a mistyped id
  // makes all three comparisons of its row fail.
  unsigned id;
  // Compared letter by letter, with the ampersand and the part after the tab. An empty text is a
  // claim too: the test then requires that the command is absent from menu 101.
  const char* menu;
  // Several keys stand in the order in which the accelerator table lists them, since they are
  // compared as a sequence. Modifiers are written Ctrl, Shift, Alt, the order in which KeyName
  // builds them.
  const char* keys;
  // The whole string counts, with the part after the line break and any trailing space. An empty
  // text accepts both a string that is absent and one that is empty.
  const char* prompt;
  // Read by Select, which needs the objects from MakeObjects. The sixth state ignores it and
  // selects nothing.
  const char* selection;
  // Six characters indexed by state, or one of the two words. The words are shorter than six
  // characters, so they have to be recognised before the text is indexed.
  const char* expected;
};

// To read a row, take 1012 with "a" and "101110": with one area selected it is enabled on a plain
// layer, disabled on a locked one, enabled on prism, cartogram and with an active inset, and
// disabled once nothing is selected. Its neighbour 1011 has "111110", as copying leaves the locked
// layer unchanged. "0-----" checks the plain state alone.
const CommandRow kCommands[] = {
    {1000, "&Import...\tCtrl+I", "Ctrl+I", "Load various file formats into the current layer\nImport", "", "101111"},
    {1001, "&Export...\tCtrl+B", "Ctrl+B", "Export the current boundary data\nExport", "", "111111"},
    {1002, "Load &Data...\tCtrl+G", "Ctrl+G", "Load a data file into the active layer\nLoad Data", "", "101111"},
    {1003, "&WorkSheet\tCtrl+W", "Ctrl+W", "View the active layer's worksheet window\nWorksheet", "", "111111"},
    {1004, "Page Set&up...", "", "", "", "111111"},
    {1005, "&Options...", "", "Customize various program options\nOptions", "", "101111"},
    {1006, "", "F4", "Print the active document\nPrint", "", "111111"},
    {1008, "Crea&te Data", "", "Create new data in the current worksheet\nCreate New Data", "", "0-----"},
    {1010, "Copy All La&yers", "", "Copy entire map (all layers) to clipboard\nCopy All Layers", "", "111111"},
    {1011, "Copy to Anot&her Layer...", "", "Copy selected objects to a specified layer\nCopy to Another Layer", "a", "111110"},
    {1012, "Mo&ve to Another Layer...", "", "Move selected objects to a specified layer\nMove to Another Layer", "a", "101110"},
    {1013, "Select &All\tCtrl+A", "Ctrl+A|F2", "Select the entire document\nSelect All", "", "111111"},
    {1014, "Se&lect...\tF6", "F6", "", "", "111111"},
    {1015, "&Block Select", "", "Select items within rectangle\nBlock Select", "", "111111"},
    {1016, "Select/Deselect From L&ist...\tF7", "F7", "Select from a list of objects\nSelect/Deselect From List", "", "111111"},
    {1017, "I&nvert Selection", "", "Select nonselected items, deselect selected items\nInvert Selection", "", "111111"},
    {1018, "&Deselect All", "", "Deselect all selected items\nDeselect All", "a", "111110"},
    {1019, "&Find...\tCtrl+F", "Ctrl+F", "Find object with a matching string\nFind", "", "111111"},
    {1020, "Find Ne&xt\tCtrl+Q", "Ctrl+Q", "Find next object with a matching string\nFind Next", "", "111111"},
    {1031, "Prism &View", "", "Adjust prism view\nPrism View", "", "0-----"},
    {1032, "R&edraw\tF5", "F5", "", "", "111111"},
    {1033, "Au&to Redraw", "", "", "", "111111"},
    {1034, "Show O&bjects...", "", "", "", "101111"},
    {1035, "&Rulers", "", "", "", "111111"},
    {1036, "Drawing &Grid", "", "", "", "111111"},
    {1038, "&Layer Manager", "", "Show/hide manager of layers in this map document\nToggle Layer Manager", "", "111111"},
    {1039, "&Data Manager", "", "Show/hide manager of data linked to the selected object\nToggle Data Manager", "", "111111"},
    {1040, "&Object Manager", "", "Show/hide object manager\nToggle Object Manager", "", "111111"},
    {1041, "Object &Data", "", "Create a report on the data linked to the selected object\nData Report", "", "0-----"},
    {1042, "Object &Properties...", "", "Create a report on object properties\nObject Property Report", "", "1-----"},
    {1043, "Boundary Recor&ds", "", "Output records of the selected boundaries to worksheet\nBoundary Records", "", "0-----"},
    {1044, "&Boundary Centroids...", "", "", "", "111111"},
    {1045, "&Map Document...", "", "", "", "111111"},
    {1046, "&Hyperlink", "", "Hyperlink from selected boundary object\nHyperlink", "", "111111"},
    {1050, "", "", "Select, move and size objects\nSelect", "", "111111"},
    {1051, "&Area", "", "Draw an area\nDraw Area", "", "100101"},
    {1052, "&Curve", "", "Draw a curve\nDraw Curve", "", "100101"},
    {1053, "Sp&line Curve", "", "Draw a spline curve\nDraw Spline", "", "100101"},
    {1054, "S&pline Area", "", "Draw a spline area\nDraw Spline Area", "", "100101"},
    {1055, "Poi&nt", "", "Draw a point\nDraw Point", "", "100101"},
    {1056, "&Text", "", "Draw a Text block\nDraw Text", "", "101101"},
    {1057, "&Rectangle", "", "Draw a rectangle\nDraw Rectangle", "", "101101"},
    {1058, "R&ounded Rectangle", "", "Draw a rounded rectangle\nDraw Rounded Rectangle", "", "101101"},
    {1059, "&Square", "", "Draw a square\nDraw Square", "", "101101"},
    {1060, "&Ellipse", "", "Draw an ellipse\nDraw Ellipse", "", "101101"},
    {1061, "C&ircle", "", "Draw a circle\nDraw Circle", "", "101101"},
    {1062, "", "", "", "", "101111"},
    {1070, "Move to &Front\tShift+PgUp", "Shift+PgUp", "Move selected objects to the front of drawing\nMove to Front", "a", "101110"},
    {1071, "Move to &Back\tShift+PgDn", "Shift+PgDn", "Move selected objects to the back of drawing\nMove to Back", "a", "101110"},
    {1072, "Move For&ward\tCtrl+PgUp", "Ctrl+PgUp", "Move selected objects forward one position in drawing order\nMove Forward", "a", "101110"},
    {1073, "Move Bac&kward\tCtrl+PgDn", "Ctrl+PgDn", "Move selected object backward one position in drawing order\nMove Backward", "a", "101110"},
    {1074, "&Rotate...", "", "Rotate selected objects a specified number of degrees\nRotate", "a", "100010"},
    {1075, "Free Rot&ate", "", "Rotate selected objects with the mouse\nFree Rotate", "a", "100000"},
    {1077, "&Disperse Points...", "", "Disperse point objects with overlapped centers\nDisperse Points", "", "100111"},
    {1078, "A&uto Rearrange Text...", "", "Move overlapped text objects away from each other\nAuto Rearrange Text", "", "100111"},
    {1080, "&Base Map...", "", "Show map without linking data\nBase Map", "", "101111"},
    {1081, "&Hatch Map...", "", "Build hatch map (fill areas based on data)\nHatch Map", "", "101111"},
    {1082, "&Density Map...", "", "Build density map (# of dots based on data)\nDensity Map", "", "101111"},
    {1083, "&Pie Map...", "", "Build pie chart map (needs multiple variables)\nPie Map", "", "101111"},
    {1084, "B&ar Map...", "", "Build bar chart map (needs multiple variables)\nBar Map", "", "101111"},
    {1085, "&Symbol Map...", "", "Build symbol map (symbol size based on data)\nSymbol Map", "", "101111"},
    {1086, "P&rism Map...", "", "Build 3D prism map (Height based on data)\nPrism Map", "", "101111"},
    {1087, "P&in Map...", "", "Create a Pin map\nPin Map", "", "101111"},
    {1088, "Line Graph &Map...", "", "Build ordered line graph map (height based on data)\nLine Graph Map", "", "101111"},
    {1089, "&Flow Map...", "", "Build flow map (flow width based on data)\nFlow Map", "", "101111"},
    {1090, "&Gradient Map...", "", "Derive color gradients given data from points/areas/curves\nGradient Map", "", "101111"},
    {1091, "Terri&tory Map...", "", "Group boundary objects into territories\nTerritory Map", "", "101111"},
    {1092, "Cart&ogram Map...", "", "Create Dorling or non-contiguous cartogram from areas and linked data\nCartogram Map", "", "101111"},
    {1093, "&Contour Map...", "", "", "", "101111"},
    {1094, "&Vector Map...", "", "Create a vector map given data from points/areas/curves", "", "101111"},
    {1096, "Move/Si&ze All Layers", "", "Move/size entire map\nMove/Size All Layers", "", "100111"},
    {1097, "&Calibration...", "", "Specify mapping from screen pixels to boundary units\nCalibration", "", "100101"},
    {1098, "Con&vert Projection...", "", "Project coordinates on a boundary map\nConvert Projection", "", "0-----"},
    {1099, "", "", "Layer properties\nLayer Properties", "", "111111"},
    {1100, "", "", "Create a new layer\nNew Layer", "", "111111"},
    {1101, "&Split Islands/Lakes", "", "Break a group of islands into individual areas\nSplit Islands/Lakes", "a", "100010"},
    {1102, "Com&bine Islands/Lakes", "", "Combine selected areas into a single complex area\nCombine Islands/Lakes", "A", "101110"},
    {1103, "U&nion of Areas...", "", "", "A", "100010"},
    {1104, "&Intersect Areas...", "", "", "A", "100010"},
    {1105, "Digiti&ze", "", "Digitize coordinates from the map\nDigitize", "", "110101"},
    {1106, "Em&phasize...", "", "Emphasize selected objects\nEmphasize", "a", "100010"},
    {1107, "Emphasize &Group...", "", "Emphasize a selected group of objects\nEmphasize Group", "a", "100010"},
    {1108, "&Move Centroids", "", "Move the center point of each selected area and curve\nMove Centroids", "a", "100100"},
    {1109, "&Thin Boundary...", "", "Remove extraneous points from selected boundaries\nThin Boundary", "c", "100010"},
    {1110, "Smooth Boun&dary...", "", "", "a", "100010"},
    {1111, "C&onnect Curves", "", "Connect selected curves into a single curve\nConnect Curves", "C", "101110"},
    {1112, "C&urve to Area", "", "Convert selected curves to areas\nCurve to Area", "c", "100110"},
    {1113, "&Area to Curve", "", "Convert selected areas to curves\nArea to Curve", "a", "100010"},
    {1114, "Re&verse Islands/Lakes", "", "Reverse lake/island orientation of selected areas\nReverse Islands/Lakes", "a", "100010"},
    {1115, "Res&hape", "", "Edit selected area or curves\nReshape", "a", "100000"},
    {1116, "Brea&k Curve", "", "Break the selected curve into two\nBreak Curve", "c", "100110"},
    {1117, "Symm&etric Shape to Area", "", "Convert selected rectangles, rounded rectangles, squares, ellipses and circles to areas\nSymmetric Shape to Area", "r", "100110"},
    {1118, "B&reak Curves at Intersection", "", "Break the selected curves at intersections with other curves or areas\nBreak Curves at Intersection", "c", "100110"},
    {1119, "Rede&fine Attributes...", "", "", "a", "0-----"},
    {1120, "&Query...", "", "Query boundary subset with worksheet data (PID must be available)\nQuery", "", "100111"},
    {1121, "Qu&ery Map Data...", "", "Query boundaries by their linked map data\nQuery Map Data", "", "0-----"},
    {1122, "Query within &Range...", "", "Query boundaries within a specified distance from a singly selected boundary object\nQuery within Range", "a", "100010"},
    {1123, "Auto Buffer &Zone...", "", "Create a buffer zone with specified distance\nAuto Buffer Zone", "p", "100010"},
    {1124, "By &Circle\tCtrl+R", "Ctrl+R", "Define region by circle\nDefine Region by Circle", "", "100101"},
    {1125, "By &Square\tCtrl+J", "Ctrl+J", "Define region by square\nDefine Region by square", "", "100101"},
    {1126, "By &Rectangle\tCtrl+L", "Ctrl+L", "Define region by rectangle\nDefine Region by rectangle", "", "100101"},
    {1127, "By &Area\tCtrl+K", "Ctrl+K", "Define region by area\nDefine Region by area", "", "100101"},
    {1128, "By S&electing...", "", "Define region by picking enclosed objects", "", "100001"},
    {1129, "Records in Regio&ns...", "", "Display data records within the region (boundaries must have PIDs)\nRecords in Region", "", "0-----"},
    {1130, "&Add Regions", "", "Enable/disable the capability of adding new regions\nAdd Regions", "", "110111"},
    {1131, "C&lear Regions", "", "Clear region definition\nClear Regions", "", "0-----"},
    {1132, "Bro&wse Database Records...", "", "", "", "0-----"},
    {1133, "&Measure Distance", "", "Measure surface distance\nMeasure Distance", "", "110101"},
    {1134, "Distance of Tra&vel...", "", "", "", "100011"},
    {1135, "&Closest Neighbor", "", "", "", "110011"},
    {1136, "Map &Properties...", "", "Edit map properties\nMap Properties", "", "0-----"},
    {1137, "&Shortest Path...", "", "", "P", "100110"},
    {1138, "Tab&ulated Distance...", "", "Create tabulated distances for boundary objects\nTabulated Distance", "", "100011"},
    {1140, "Ble&nded Boundary Bitmap...", "", "Create a bitmap to blend in the overlaid boundaries on the current layer\nBlended Boundary Bitmap", "", "100011"},
    {1141, "Cr&op Bitmap...", "", "Crop the selected bitmap image using other selected objects as outlines\nCrop Bitmap", "ab", "100010"},
    {1142, "&Sharpen...", "", "Sharpen the selected bitmap image\nSharpen", "b", "100110"},
    {1143, "&Median Filter...", "", "Apply median filter on the selected bitmap image\nMedian Filter", "b", "100110"},
    {1144, "Spatial &Filter...", "", "Apply spatial filter on the selected bitmap image\nSpatial Filter", "b", "100110"},
    {1145, "Adjust &Brightness...", "", "Adjust the selected bitmap image's brightness\nAdjust Brightness ", "b", "100110"},
    {1146, "Adjust &Contrast...", "", "Adjust the selected bitmap image's contrast\nAdjust Contrast", "b", "100110"},
    {1147, "Adjust S&aturation...", "", "Adjust the selected bitmap image's saturation\nAdjust Saturation", "b", "100110"},
    {1148, "Convert Colo&r Depth...", "", "Convert the selected bitmap image's color depth to 8 bits per pixel\nConvert Color Depth", "b", "100110"},
    {1149, "Select &Transparent Colors...", "", "Select the transparent colors of the selected bitmap\nSelect Transparent Colors", "b", "100100"},
    {1152, "&Veltmark Home Page", "", "Opens the Veltmark home page on the web\nVeltmark Home Page", "", "111111"},
    {1153, "&Loxmere Product Page", "", "Opens the Loxmere product page on the web\nLoxmere Product Page", "", "111111"},
    {1154, "Frequently Asked &Questions", "", "Opens the page containing frequently asked questions on the web\nFAQ", "", "111111"},
    {1155, "&Problem Report", "", "Open the E-mail message template for reporting problem\nProblem Report", "", "111111"},
    {1156, "&Suggestions", "", "Open the E-mail message template for suggestions\nSuggestions", "", "111111"},
    {1157, "&Information Request", "", "Open the E-mail message template for obtaining information\nInformation Request", "", "111111"},
    {1160, "", "", "", "", "111111"},
    {1161, "", "", "Type in an ID to find a boundary object\nSearch by ID", "", "111111"},
    {1165, "Cu&rve to Area with Shared Border", "", "Turn a selected curve to area by sharing border with a selected area\nCurve to Area with Shared Border", "ac", "100010"},
    {1166, "Divide &Area...", "", "Divide the selected area with the selected curve\nDivide Area", "ac", "100010"},
    {1167, "Diff&erence of Areas...", "", "Create difference of a selected area with the other selected area\nDifference of Areas", "A", "100010"},
    {1168, "&Points to Curve", "", "Convert points to form a curve\nPoints to Curve", "P", "100110"},
    {1169, "&Curve to Points", "", "Break a curve into points\nCurve to Points", "c", "100110"},
    {1187, "&Coordinates Manager", "", "Show/hide manager of selected object's coordinates\nToggle Coordinates Manager", "", "111111"},
    {1188, "Object &Coordinates", "", "Create a report on the selected object's coordinates\nCoordinates Report", "", "0-----"},
    {1189, "Break &Metafile", "", "Break the selected metafile objects into basic drawing objects\nBreak Metafile", "m", "100110"},
    {1190, "Triang&ulation...", "", "Create Delaunay triangulation with selected points\nTriangulation", "P", "100110"},
    {1191, "&Thiessen Polygons...", "", "Create Thiessen polygons with selected points or area containing points\nThiessen Polygons", "P", "100010"},
    {1192, "Intersection &Points...", "", "Create intersection points from the selected areas or curves\nIntersection Points", "ac", "100010"},
    {1193, "&Convex Hull...", "", "Create convex hull from the selected areas/curves/points\nConvex Hull", "a", "100010"},
    {1194, "Enclo&se...", "", "Create areas from the enclosed parts of the selected areas/curves\nEnclose", "ac", "100010"},
    {1195, "P&ost Data...", "", "Display data as text in current map\nPost Data", "", "101111"},
    {1196, "M&ulti-Assign Attributes...", "", "Assign attributes to multiple selected objects\nMulti-assign Attributes", "a", "100110"},
    {1197, "Le&gend...", "", "Add a legend to a map\nLegend", "", "0-----"},
    {1198, "Gratic&ule...", "", "Draw a lat/long or XY grid over map\nGraticule", "", "110111"},
    {1202, "&Territory Manager", "", "Show/hide manager of territories and their statistics\nTerritory Manager", "", "111111"},
    {1203, "Terr&itory Records", "", "Output territories to worksheet", "", "0-----"},
    {1204, "A&dd to Territory", "", "Click an object to add to the active territory\nAdd to Territory", "", "0-----"},
    {1205, "Boundary Back&drop...", "", "Create a backdrop bitmap with soft edge\nBackdrop with Soft Edge", "", "100011"},
    {1206, "M&ap Collar...", "", "Display map collar\nMap Collar", "", "111111"},
    {1207, "Te&xt Look-Up Table...", "", "Create a report on text coordinates\nText Lookup", "", "111111"},
    {1209, "&Sort Objects...", "", "Sort object drawing order by attributes or linked data\nSort Object Drawing Order", "", "101111"},
    {1240, "&Bordering Neighbors...", "", "Find a list of areas that share borders with the selected area\nBordering Neighbors", "a", "100010"},
    {1241, "&Reproject Data File...", "", "Convert projection of XY coordinates in data files\nReproject Data File", "", "111111"},
    {1243, "&Geocode...", "", "Assign lat/lon positions to U.S. addresses\nGeocode", "", "101111"},
    {1244, "Sca&le Bar...", "", "Add a scale bar to a map\nScale Bar", "", "100111"},
    {1245, "Scal&e...", "", "Change the scale of the map\nScale", "", "100111"},
    {1246, "Limi&ts...", "", "Clip map limits\nLimits", "", "100011"},
    {1247, "&Delete", "", "", "", "pane"},
    {1248, "Loc&k", "", "", "", "pane"},
    {1249, "&Unlock", "", "", "", "pane"},
    {1250, "&Activate", "", "", "", "pane"},
    {1251, "&Show", "", "", "", "pane"},
    {1252, "&Hide", "", "", "", "pane"},
    {1253, "Clea&r Graticule", "", "", "", "pane"},
    {1254, "Sho&w All", "", "", "", "pane"},
    {1255, "Hid&e All", "", "", "", "pane"},
    {1256, "L&ock All", "", "", "", "pane"},
    {1257, "Unlo&ck All", "", "", "", "pane"},
    {1258, "Move &Forward", "", "", "", "pane"},
    {1259, "Mo&ve Backward", "", "", "", "pane"},
    {1260, "Move to Fron&t", "", "", "", "pane"},
    {1261, "Move to &Back", "", "", "", "pane"},
    {1262, "Select A&ll", "", "", "", "pane"},
    {1263, "Assign &Graticule", "", "", "", "pane"},
    {1264, "&Spline to Regular Object", "", "", "a", "0-----"},
    {1265, "&New", "", "Create a new inset\nNew Inset", "", "pane"},
    {1266, "Move/Si&ze Inset", "", "Move/Size the active inset box\nMove/Size Inset", "", "pane"},
    {1267, "&Weighted Mean Center...", "", "", "p", "100010"},
    {1271, "Sh&ow", "", "", "", "pane"},
    {1272, "H&ide", "", "", "", "pane"},
    {1273, "Select Hidd&en Objects", "", "", "", "pane"},
    {1274, "&Toggle Visibility", "", "", "", "pane"},
    {1275, "Add &Selected Objects to Territory", "", "", "", "0-----"},
    {1276, "&Delete", "", "", "", "0-----"},
    {1277, "&Add", "", "", "", "0-----"},
    {1278, "&Interpolate Fills", "", "", "", "0-----"},
    {1279, "Select &Objects in Active Territory", "", "", "", "0-----"},
    {1280, "By Current Selec&tion", "", "Create regions from selected enclosed areas", "a", "100000"},
    {1281, "&Reload Data", "", "", "", "0-----"},
    {1282, "&Delete", "", "Delete selected inset\nDelete Inset", "", "pane"},
    {1283, "&Activate/Deactivate", "", "Activate/deactivate the single selected inset\nActivate/Deactivate Inset", "", "pane"},
    {1284, "&Show", "", "Show selected insets\nShow Inset", "", "pane"},
    {1285, "&Hide", "", "Hide selected insets\nHide Inset", "", "pane"},
    {1286, "&Properties...", "", "Edit properties of the single selected inset\nInset Properties", "", "pane"},
    {1287, "Mana&ge Layers...", "", "Manage layers in the single selected inset\nManage Layers", "", "pane"},
    {1288, "Move &Forward", "", "Move selected insets forward one position in the inset list drawing order\nMove Forward", "", "pane"},
    {1289, "Mo&ve Backward", "", "Move selected insets backward one position in the inset list drawing order\nMove Backward", "", "pane"},
    {1290, "Move to Fron&t", "", "Move selected insets to front of inset list drawing\nMove to Front", "", "pane"},
    {1291, "Move to &Back", "", "Move selected insets to back of inset list drawing\nMove to Back", "", "pane"},
    {1292, "Sho&w All", "", "Show all insets\nShow All Insets", "", "pane"},
    {1293, "Hid&e All", "", "Hide all insets\nHide All Insets", "", "pane"},
    {1294, "Select A&ll", "", "Selected all insets\nSelect All Insets", "", "pane"},
    {1295, "Fi&t to Inset Box", "", "Fit entire drawing to the active inset box\nFit to Inset", "", "pane"},
    {1296, "In&set Manager", "", "Show/hide inset manager\nToggle Inset Manager", "", "111111"},
    {1297, "Clear &Boundary Filename List", "", "", "", "pane"},
    {1298, "Rena&me", "", "", "", "pane"},
    {1299, "Rena&me", "", "Rename single selected inset\nRename", "", "pane"},
    {1300, "&Left", "", "Align objects to the left\nAlign Left", "A", "100010"},
    {1301, "Horizontal &Center", "", "Center objects horizontally\nHorizontal Center", "A", "100010"},
    {1302, "&Right", "", "Align objects to the right\nAlign Right", "A", "100010"},
    {1303, "&Top", "", "Align objects to the top\nAlign Top", "A", "100010"},
    {1304, "&Vertical Center", "", "Center objects vertically\nVertical Center", "A", "100010"},
    {1305, "&Bottom", "", "Align objects to the bottom\nAlign Bottom", "A", "100010"},
    {1306, "Unlink Da&ta", "", "", "", "pane"},
    {1307, "Co&mbine Territory Areas", "", "Combine areas in each territory\nCombine Territory Areas", "", "0-----"},
    {1308, "Sa&ve Territory Assignments", "", "Save objects' territory assignment info to the linked worksheet\nSave Territory Assignments", "", "111111"},
    {1320, "", "Ctrl+Shift+B", "Query boundary subset with database (PID must be available)", "", "0-----"},
    {1321, "", "Ctrl+Shift+J", "Reload database into the active layer", "", "111111"},
    {1322, "", "Ctrl+Shift+D", "Query database with SQL", "", "0-----"},
    {1323, "Paste &Documents...", "", "", "", "111111"},
    {1324, "", "Ctrl+Shift+R", "Re-route self-intersecting line segments in each selected area", "a", "100010"},
    {1325, "", "Ctrl+Shift+C", "", "", "111111"},
    {1326, "", "", "", "", "111111"},
    {1328, "Map &Wizard...", "", "Create a new map using a wizard\nMap Wizard", "", "111111"},
    {57603, "&Save\tCtrl+S", "Ctrl+S", "Save the active document\nSave", "", "111111"},
    {57604, "Save &As...", "", "Save the active document with a new name\nSave As", "", "111111"},
    {57607, "&Print...\tCtrl+P", "Ctrl+P", "Print the active document\nPrint", "", "111111"},
    {57608, "", "", "Print the active document\nPrint", "", "111111"},
    {57632, "D&elete\tDel", "Del", "Erase the selection\nDelete", "a", "101110"},
    {57634, "&Copy\tCtrl+C", "Ctrl+C|Ctrl+Insert", "Copy the selection and put it on the Clipboard\nCopy", "a", "111110"},
    {57635, "Cu&t\tCtrl+X", "Ctrl+X|Shift+Delete", "", "a", "101110"},
    {57637, "&Paste\tCtrl+V", "Ctrl+V|Shift+Insert", "Insert Clipboard contents\nPaste", "", "0-----"},
    {57639, "Paste &Special...", "", "Insert Clipboard contents with options\nPaste Special", "", "0-----"},
    {57643, "&Undo\tCtrl+Z", "Ctrl+Z|Alt+Backspace", "Undo the last action\nUndo", "", "undo"},
    {57644, "&Redo\tCtrl+Y", "Ctrl+Y|Alt+Enter", "Redo the previously undone action\nRedo", "", "undo"},
};

// In the order of the characters in CommandRow's expected text, and used for failure messages. The
// last one is no state of the layer: the test takes the plain state and leaves the selection
// empty.
const char* const kStates[] = {"plain", "locked", "prism", "cartogram", "active inset", "nothing selected"};

// A 4 x 4 picture of 24 bits per pixel.
CBitmapImage Picture() { return lxtest::ImageOfDib(lxtest::PackedDib(4, 4, 24, 0x80)); }

// Copies the points to the heap, because the array behind a braced list ends with the full
// expression that holds it. The tests hand the block to a Create call and don't free it
// themselves. The vertex count is passed separately there and has to match the list.
GPOINT* Block(std::initializer_list<GPOINT> pts)
{
  // Allocated with malloc, so it has to be released with free, not delete. Four corners take four
  // GPOINTs; no closing vertex is added here.
  auto* block = static_cast<GPOINT*>(std::malloc(sizeof(GPOINT) * pts.size()));
  std::copy(pts.begin(), pts.end(), block);
  return block;
}

// The name of an accelerator as the commands' tables write it.
std::string KeyName(const ACCEL& a)
{
  // Built up from left to right, modifiers first. A key of 'B' with FCONTROL and FSHIFT set gives
  // "Ctrl+Shift+B", the spelling used in the row of command 1320.
  std::string name;
  // fVirt holds several flags at once, so each modifier is tested as a bit. The order of the three
  // tests fixes the order of the names.
  if (a.fVirt & FCONTROL)
    name += "Ctrl+";
  if (a.fVirt & FSHIFT)
    name += "Shift+";
  if (a.fVirt & FALT)
    name += "Alt+";
  // Keys whose codes are neither function keys nor letters. The spelling is the one in the command
  // table, for example PgUp for VK_PRIOR.
  static const std::map<WORD, const char*> kNames = {
      {VK_DELETE, "Delete"}, {VK_INSERT, "Insert"}, {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"},
      {VK_BACK, "Backspace"}, {VK_RETURN, "Enter"},  {VK_ADD, "Plus"},   {VK_SUBTRACT, "Minus"}};
  // The function key codes are consecutive, so F6 comes out as VK_F6 - VK_F1 + 1 = 6. Letter keys
  // have the code of their capital letter and can be appended as they are. A key known to none of
  // the branches is written as "#" and its code, so that a mismatch shows which key it was.
  if (a.key >= VK_F1 && a.key <= VK_F12)
    name += "F" + std::to_string(a.key - VK_F1 + 1);
  else if (kNames.count(a.key))
    name += kNames.at(a.key);
  else if (a.key >= 'A' && a.key <= 'Z')
    name += char(a.key);
  else
    name += "#" + std::to_string(a.key);
  return name;
}

// Every item of a menu and its submenus: id -> text.
void CollectItems(const CMenu* menu, std::map<UINT, std::string>& items)
{
  // Walks by position, since separators and submenus have no command id to ask for.
  for (UINT i = 0; i < menu->GetMenuItemCount(); ++i) {
    // A submenu is entered before any id is read, because the entry that opens it is no command.
    // The recursion puts the items of all levels into the same map, so a row need not say which
    // menu its command is in.
    if (const CMenu* sub = menu->GetSubMenu(int(i))) {
      CollectItems(sub, items);
      continue;
    }
    // A separator has the id 0 and is passed over.
    const UINT id = menu->GetMenuItemID(int(i));
    if (id == 0)
      continue;
    CString text;
    // MF_BYPOSITION makes i a position. By command, the same number would be taken for an id.
    menu->GetMenuString(i, text, MF_BYPOSITION);
    // One text is kept per id: if a command stood in the menu twice, the text met last would
    // replace the earlier one.
    items[id] = text.GetString();
  }
}

// Starts the program for each test and offers three steps to build a situation: MakeObjects fills
// the active layer, SetState sets the layer's condition, Select chooses objects. The last two use
// pointers that MakeObjects stores, so it has to run first. MapUndo below builds on the same
// steps.
class MapCommands : public lxtest::ProgramFixture {
 protected:
  void SetUp() override
  {
    // The base class has to run first: doc, view, windows and frame, which the rest relies on,
    // come from it.
    ProgramFixture::SetUp();
    // A fatal failure inside the base SetUp only returns from that function. Without this check
    // the lines below would go on with a program that did not start.
    if (HasFatalFailure())
      return;
    // The tests work on the document that the start-up opened, so there has to be exactly one.
    ASSERT_EQ(windows.files->Documents().size(), 1u);
    ASSERT_NE(doc, nullptr);
    ASSERT_NE(view, nullptr);
    // the clipboard empty, as a program finds it at its start, whatever an
    // earlier test of the same run left there (the paste commands' enabling)
    OpenClipboard(nullptr);
    // Has an effect only while the clipboard is open, hence its place between opening and closing.
    // The rows of 57637 and 57639 expect Paste and Paste Special to be disabled, which contents
    // left behind could upset.
    EmptyClipboard();
    CloseClipboard();
  }

  // The objects of the active layer: two areas, two curves, three points,
  // a text, a rectangle, a circle, a bitmap and a metafile.
  void MakeObjects()
  {
    // A local object, so it lasts until the function returns and covers the creation of the
    // objects as well as the update of the views.
    CurrentDocScope scope(doc, view);
    layer = doc->GetActiveLayer();
    list = layer->GetDisplayList();
    // All 32 bits are set, so no kind's bit is off, whatever value the list started with.
    list->m_showKinds = 0xFFFFFFFF;
    // Two of each, because some commands need a pair: "A" and "C" in the table select both.
    for (int i = 0; i < 2; ++i) {
      const double x = 1000 + i * 1500;
      // The first area spans x 1000 to 2000 and the second 2500 to 3500, so there is a gap of 500
      // between them. They share no border and their bounds differ, which makes aligning them a
      // visible change.
      areas[i] = CreateAreaObject(list, 0, 0, 0.0, Block({{x, 1000}, {x + 1000, 1000}, {x + 1000, 2000}, {x, 2000}}),
                                  4, nullptr, 1, nullptr, nullptr, 1);
      // The first curve runs (1000, 3000), (1800, 3400), (2000, 3000). It is open and has three
      // vertices; the conversion test counts on that when it expects a ring of four.
      curves[i] = CreateCurveObject(list, 0, 0.0, Block({{x, 3000}, {x + 800, 3400}, {x + 1000, 3000}}), 3, nullptr,
                                    nullptr, 1);
    }
    // The points stand at x 1000, 1600 and 2200 on y 5000.
    // BoundaryConversionsMakeTheirObjectsInTheSourcesPlace names these coordinates, so a change
    // here has to be made there too.
    for (int i = 0; i < 3; ++i)
      points[i] = CreatePointObject(list, GPOINT{1000.0 + 600 * i, 5000}, nullptr, 0.0, 1, 0, 0);
    text = CreateTextObject(list, DOK_TEXT, GPOINT{1000, 6000}, 0.0, nullptr, "Lake", 0, 1, 1.0);
    // A rectangle of its own kind, not an area with four corners: command 1117 needs such a shape
    // to turn into an area.
    rect = CreateSolidObject(list, DOK_RECT, 1057, 0, GRECT{4000, 5000, 5000, 5500}, nullptr, nullptr, 0, 0, 1);
    circle = CreateSolidObject(list, DOK_CIRCLE, 1061, 0, GRECT{5500, 5000, 6000, 5500}, nullptr, nullptr, 0, 0, 1);
    bitmap = CreateBitmapObject(list, Picture(), nullptr, GRECT{6000, 1000, 6400, 1400}, 0);
    metafile = CreateEnhancedMetafileObject(list, lxtest::SquarePicture(RGB(0, 0, 255)), GRECT{6000, 2000, 6500, 2500}, 1);
    // The only hyperlink in the layer; the row of command 1046 expects it to be enabled in every
    // state because of it. The test for null is needed as the assertions come only afterwards.
    if (areas[1])
      areas[1]->HyperlinkStr = "https://example.org/lake";
    // An ASSERT in a helper returns from the helper. The checks stand after all the creations and
    // before the list is marked, so the update below runs on a complete set.
    ASSERT_TRUE(areas[0] && areas[1]);
    ASSERT_TRUE(curves[0] && curves[1]);
    ASSERT_TRUE(points[0] && points[1] && points[2]);
    ASSERT_TRUE(text && rect && circle && bitmap && metafile);
    // The list is marked first, then the views are invalidated, and the messages this posts are
    // handled last. The test then starts with no redraw pending from the new objects.
    list->MarkStale();
    doc->InvalidateViews(nullptr);
    AfxPumpMessages();
  }
  // Replaces the selection by the one the letters describe. Letters for areas, curves and points
  // set a number, and that many are taken from the start of their array: "ac" selects areas[0] and
  // curves[0]. An empty text leaves nothing selected.
  void Select(const char* what)
  {
    // Clears what the previous call or a command left selected, so the result depends on the
    // letters alone.
    list->DeselectAll(false, false);
    // Counted first and selected after the loop, so that repeated letters don't select an object
    // twice.
    int areaCount = 0, curveCount = 0, pointCount = 0;
    for (const char* c = what; *c; ++c) {
      switch (*c) {
        // The maximum keeps a single letter from lowering a pair: "Aa" still gives two areas.
        case 'a': areaCount = std::max(areaCount, 1); break;
        case 'A': areaCount = 2; break;
        case 'c': curveCount = std::max(curveCount, 1); break;
        case 'C': curveCount = 2; break;
        case 'p': pointCount = std::max(pointCount, 1); break;
        case 'P': pointCount = 2; break;
        // All three points. No row of the table uses this letter; the conversion test does.
        case 'Q': pointCount = 3; break;
        case 'r': rect->Select(0, false, false); break;
        case 'b': bitmap->Select(0, false, false); break;
        case 'm': metafile->Select(0, false, false); break;
        // A letter that is not known fails the test but does not stop it, and the trace of the row
        // tells where it came from.
        default: ADD_FAILURE() << "selection " << *c;
      }
    }
    for (int i = 0; i < areaCount; ++i) areas[i]->Select(0, false, false);
    for (int i = 0; i < curveCount; ++i) curves[i]->Select(0, false, false);
    for (int i = 0; i < pointCount; ++i) points[i]->Select(0, false, false);
    // The objects above were selected one at a time, so the list is told once, after the last of
    // them, that its selection has changed.
    list->MarkSelectionStale();
  }
  // Takes 0 to 4, numbered as in kStates; the caller turns 5 into 0. Each call sets the lock, the
  // map type and the active inset together, so the states can follow in any order without one
  // leaking into the next.
  void SetState(int state)
  {
    // Also unlocks: for every state but 1 the layer is set to unlocked.
    layer->SetLocked(state == 1, false);
    // The map types share their numbers with the Map menu's commands: 1086 prism, 1092 cartogram,
    // 1080 base map. States 0, 1 and 4 are thus all base maps.
    layer->SetMapType(state == 2 ? 1086 : state == 3 ? 1092 : 1080);
    if (state == 4) {
      // Created when first needed and reused after that. Otherwise each row of the table that
      // reaches this state would add another inset to the document.
      if (inset < 0) {
        inset = CreateInset(doc, "Corner", 1.0, POINT{0, 0}, 0);
        ASSERT_GE(inset, 0);
      }
      doc->m_insets.SetActive(inset);
    } else {
      // Switches the active inset off but doesn't remove it. After the first visit to state 4 the
      // others mean "no active inset", not a document without insets.
      doc->m_insets.SetActive(-1);
    }
  }

  // Null until MakeObjects has run. The test of the new sheet in the worksheet window does without
  // it and never touches these pointers.
  PlotLayer* layer = nullptr;
  CDisplayList* list = nullptr;
  // Plain pointers to objects in the list, never deleted here. A command may take an object out of
  // the list while its pointer stays, so a test that runs commands has to know which ones still
  // stand for something in the map.
  DisplayObject* areas[2] = {};
  DisplayObject* curves[2] = {};
  DisplayObject* points[3] = {};
  DisplayObject *text = nullptr, *rect = nullptr, *circle = nullptr, *bitmap = nullptr, *metafile = nullptr;
  // Index of the inset made by SetState, or -1 while there is none.
  int inset = -1;
};

// Loads menu 101 and accelerator table 101 as resources and compares them with the table, row by
// row. It goes in one direction: an item or key whose command has no row goes unnoticed.
TEST_F(MapCommands, EveryCommandIsInMenuAndKeys101WithItsPrompt)
{
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(101));
  std::map<UINT, std::string> items;
  CollectItems(&menu, items);
  HACCEL table = LoadAccelerators(nullptr, 101);
  ASSERT_NE(table, nullptr);
  // The first call, with no buffer, only returns the number of entries; the second fills the
  // vector of that size.
  std::vector<ACCEL> accels(size_t(CopyAcceleratorTable(table, nullptr, 0)));
  CopyAcceleratorTable(table, accels.data(), int(accels.size()));
  // The entries have been copied, so the table can go before they are used.
  DestroyAcceleratorTable(table);
  // One command can have several keys. They are collected in the table's order, which is the order
  // the rows have to follow.
  std::map<UINT, std::vector<std::string>> keys;
  for (const ACCEL& a : accels)
    keys[a.cmd].push_back(KeyName(a));
  for (const CommandRow& row : kCommands) {
    // Adds the command id to every failure message of this row.
    SCOPED_TRACE(row.id);
    if (*row.menu) {
      // Stops the whole test, not just the row. Without the check, the index on the next line
      // would add an empty text for the missing id.
      ASSERT_TRUE(items.count(row.id)) << "not in menu 101";
      EXPECT_EQ(items[row.id], row.menu);
    } else {
      EXPECT_FALSE(items.count(row.id)) << "in menu 101 as " << items[row.id];
    }
    std::vector<std::string> want;
    // Splits at the bars. "Ctrl+A|F2" gives "Ctrl+A", then k moves one past the bar and gives
    // "F2". There is no further bar, so end is the terminating zero, k stops on it and the loop
    // ends. An empty text makes no pass at all.
    for (const char *k = row.keys, *end; *k; k = *end ? end + 1 : end) {
      end = std::strchr(k, '|');
      if (!end)
        end = k + std::strlen(k);
      std::string key(k, end);
      // The rows write this key as "Del" as well as "Delete", while KeyName knows only the long
      // form. Only a key that is exactly "Del" is changed, not one with a modifier.
      if (key == "Del")
        key = "Delete";
      want.push_back(key);
    }
    // For a command without keys the index creates an empty list, which equals the empty list
    // wanted. A key that the row doesn't name therefore fails here too.
    EXPECT_EQ(keys[row.id], want);
    // A missing string comes back as null and is compared as an empty text, because a row can't
    // tell the two apart.
    const char* prompt = LoadStringText(int(row.id));
    EXPECT_STREQ(prompt ? prompt : "", row.prompt);
  }
}

// Follows the frame's menu through three situations: the map window from the start-up, no document
// at all, and a new map. Messages are pumped after each step, so that the change of the active
// window is done before the menu is read.
TEST_F(MapCommands, TheFrameShowsMenu101WhileAMapWindowIsActive)
{
  AfxPumpMessages();
  EXPECT_EQ(frame->GetShownMenuId(), 101u);
  // With the documents gone no map window is left, and the frame has to fall back to menu 100.
  windows.files->DiscardAll();
  AfxPumpMessages();
  EXPECT_EQ(frame->GetShownMenuId(), 100u);
  frame->SendMessage(WM_COMMAND, 57600);  // New
  AfxPumpMessages();
  EXPECT_EQ(frame->GetShownMenuId(), 101u);
}

// Runs through every row and every state that the row decides. The enabling is asked for only; no
// command is carried out, so the objects stay the same for the whole table.
TEST_F(MapCommands, EnablingFollowsTheRulesInEveryState)
{
  MakeObjects();
  for (const CommandRow& row : kCommands) {
    // These rows belong to ManagerPaneCommandsFollowTheirPanes and the MapUndo tests. They also
    // have to be skipped for the index below: "pane" has four letters, and state 5 would read past
    // its end.
    if (!std::strcmp(row.expected, "pane") || !std::strcmp(row.expected, "undo"))
      continue;
    SCOPED_TRACE(row.id);
    for (int state = 0; state < 6; ++state) {
      const char want = row.expected[state];
      if (want == '-')
        continue;
      // The state comes first and the selection after it. Select starts from nothing, so whatever
      // a change of lock or map type does to the selection has no influence on the answer.
      SetState(state < 5 ? state : 0);
      Select(state == 5 ? "" : row.selection);
      // Asked once and kept, so the comparison and the message speak of the same answer.
      const bool enabled = Enabled(row.id);
      EXPECT_EQ(enabled, want == '1') << "command " << row.id << (enabled ? " enabled" : " disabled") << " in the "
                                      << kStates[state] << " state";
    }
    // Returns to the plain state, so the last state of a row, such as an active inset, doesn't
    // outlive it.
    SetState(0);
  }
}

// Asks each command twice, through the main frame and directly at its pane, and requires the same
// answer. It so checks the routing without fixing which answer is right; only the six commands at
// the end are pinned to enabled.
TEST_F(MapCommands, ManagerPaneCommandsFollowTheirPanes)
{
  MakeObjects();
  CLayerManagerBar* layers = CLayerManagerBar::GetInstance();
  CInsetManagerBar* insets = CInsetManagerBar::GetInstance();
  CObjectManagerBar* objects = CObjectManagerBar::GetInstance();
  ASSERT_TRUE(layers && insets && objects);
  for (const CommandRow& row : kCommands) {
    // strcmp gives zero for equal texts, so this passes over every row that is not a "pane" row.
    if (std::strcmp(row.expected, "pane"))
      continue;
    SCOPED_TRACE(row.id);
    const UINT id = row.id;
    // 1271 to 1274 belong to the Object Manager; 1265, 1266, 1282 to 1295 and 1299 to the Inset
    // Manager. What remains goes to the Layer Manager: 1247 to 1263, 1297, 1298 and 1306. A new
    // pane command lands there as well unless its id is added to one of the conditions.
    const bool pane = id >= 1271 && id <= 1274   ? objects->IsCommandEnabled(id)
                      : id == 1265 || id == 1266 || (id >= 1282 && id <= 1295) || id == 1299
                          ? insets->IsCommandEnabled(id)
                          : layers->IsCommandEnabled(id);
    EXPECT_EQ(Enabled(id), pane);
  }
  // The ones that are always enabled in their panes.
  for (UINT id : {1262u, 1256u, 1257u, 1254u, 1255u, 1265u})
    EXPECT_TRUE(Enabled(id)) << id;
}

// The active layer as text: each object's kind and bounds, in drawing order.
std::string Signature(CDisplayList* list)
{
  // Two equal texts mean the same kinds, bounds and order, which is how the undo tests compare a
  // map before and after. Colours, lines and the selection are not in the text, so a command that
  // changed nothing else would look as if it had done nothing.
  std::string s;
  // From head to tail, so that a command which only reorders the objects changes the text as well.
  for (POSITION pos = list->GetHeadPosition(); pos;) {
    // Returns the object at pos and moves pos on; at the end pos becomes null and ends the loop.
    DisplayObject* o = list->GetNextObject(pos);
    const RECT& b = o->m_bounds;
    s += std::to_string(o->m_kind) + ":" + std::to_string(b.left) + "," + std::to_string(b.top) + "," +
         std::to_string(b.right) + "," + std::to_string(b.bottom);
    // an area's outline in its order (a reversed outline keeps its bounds)
    if (o->m_kind == DOK_AREA)
      for (int i = 0; i < static_cast<DL_Area*>(o)->m_nVertices; ++i) {
        // Coordinates are cut to whole numbers, so a shift within the same unit doesn't show. The
        // vertices made in MakeObjects are whole.
        const GPOINT& v = static_cast<DL_Area*>(o)->m_pVertices[i];
        s += " " + std::to_string(int(v.x)) + "," + std::to_string(int(v.y));
      }
    s += "; ";
  }
  return s;
}

// The text and state of a command's menu item as its update gives them.
struct ItemState {
  bool enabled;
  // Empty if the update set no text, so it never holds the item's text from the menu resource.
  std::string text;
};

// Adds a look at the Edit menu's items to the steps of MapCommands, for the tests that go through
// the journal.
class MapUndo : public MapCommands {
 protected:
  // Asks the frame for the item's state as a menu would before it opens, without opening one. The
  // object is new on each call, so a text or state from an earlier question can't remain. FALSE
  // means that an item isn't disabled merely for want of a handler.
  ItemState Item(UINT id)
  {
    CCmdUI state;
    state.m_nID = id;
    state.DoUpdate(frame, FALSE);
    return {bool(state.m_bEnabled), state.m_bTextChanged ? state.m_strText.GetString() : ""};
  }
};

// Each modifying command of the menus, with what it is run on and the name
// of its one undo step.
const struct {
  unsigned id;
  // Letters for Select. The choice matters for the reordering commands: the first area is created
  // before all other objects, so it can move forward, while Move to Back and Move Backward take a
  // point, which has objects behind it. With the area they would change nothing and fail the test.
  const char* selection;
  // The text between "&Undo " or "&Redo " and the tab. It is compared exactly, capitals included:
  // "Move To Front" but "Move to Back".
  const char* undoName;
} kModifying[] = {
    {57632, "a", "Deletion"},        {1300, "A", "Align"},          {1302, "A", "Align"},
    {1301, "A", "Align"},            {1070, "a", "Move To Front"},  {1071, "p", "Move to Back"},
    {1072, "a", "Order Change"},     {1073, "p", "Order Change"},   {1102, "A", "Combine"},
    {1113, "a", "Area to Curve"},    {1112, "c", "Curve to Area"},  {1168, "P", "Points to Curve"},
    {1169, "c", "Curve to Points"},  {1117, "r", "Fixed Shape to Area"}, {1111, "C", "Connect"},
    {1114, "a", "Reverse Area"},     {57635, "a", "Deletion"},
};

// Takes every row through command, Undo, Redo and Undo. All rows share one layer, and each has to
// leave it as it found it for the next.
TEST_F(MapUndo, EachModifyingCommandIsOneUndoStepNamedInTheEditMenu)
{
  MakeObjects();
  // MakeObjects has already added objects at this point, so this also shows that creating them
  // directly leaves no step in the journal.
  EXPECT_EQ(Item(57643).text, "Can't &Undo\tCtrl+Z");
  EXPECT_FALSE(Item(57643).enabled);
  EXPECT_FALSE(Item(57644).enabled);
  for (const auto& c : kModifying) {
    SCOPED_TRACE(c.id);
    Select(c.selection);
    // Taken before the command and compared twice below, once after each Undo.
    const std::string before = Signature(list);
    const int steps = doc->m_nUndoCount;
    // Stops the test, since sending a disabled command would tell nothing about its step.
    ASSERT_TRUE(Enabled(c.id));
    frame->SendMessage(WM_COMMAND, c.id);
    AfxPumpMessages();
    // The first dialog's text is read only when the check fails, that is, when there is one.
    EXPECT_TRUE(ui.dialogs.empty()) << ui.dialogs.front().text;
    // Emptied for the next row, so that one command's dialog isn't charged to those after it.
    ui.dialogs.clear();
    const std::string after = Signature(list);
    EXPECT_NE(after, before) << "the command changed nothing";
    // One more and no less: a command made of several changes, such as combining two areas, still
    // has to be taken back by a single Undo.
    EXPECT_EQ(doc->m_nUndoCount, steps + 1);
    const ItemState undo = Item(57643);
    EXPECT_TRUE(undo.enabled);
    // For the first row this is "&Undo Deletion", a tab and "Ctrl+Z".
    EXPECT_EQ(undo.text, std::string("&Undo ") + c.undoName + "\tCtrl+Z");
    // Edit > Undo from the main frame's menu takes the whole step back,
    // Edit > Redo brings it again, and Undo once more restores the map.
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
    AfxPumpMessages();
    EXPECT_EQ(Signature(list), before);
    // The count covers the steps that can still be undone, so it falls again although the step is
    // kept for Redo.
    EXPECT_EQ(doc->m_nUndoCount, steps);
    const ItemState redo = Item(57644);
    EXPECT_TRUE(redo.enabled);
    EXPECT_EQ(redo.text, std::string("&Redo ") + c.undoName + "\tCtrl+Y");
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57644));
    AfxPumpMessages();
    EXPECT_EQ(Signature(list), after);
    // Puts the map back for the next row. That row selects through the pointers stored by
    // MakeObjects, so the table relies on Undo bringing back the same objects and not copies of
    // them.
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Edit", 57643));
    AfxPumpMessages();
    EXPECT_EQ(Signature(list), before);
  }
}

// What the boundary conversions make, chosen from the main frame: three
// points give one curve through them from the one drawn last, in the place
// of the lowest; a curve gives an area closed by its first vertex with a
// positive signed area, in the curve's place; an area gives a curve with its
// ring, in the area's place.
TEST_F(MapUndo, BoundaryConversionsMakeTheirObjectsInTheSourcesPlace)
{
  MakeObjects();
  // Index in drawing order from the head of the list, or -1 for an object that isn't in it.
  // GetNextObject moves p itself, so the loop only has to count.
  auto positionOf = [this](DisplayObject* o) {
    int i = 0;
    for (POSITION p = list->GetHeadPosition(); p; ++i)
      if (list->GetNextObject(p) == o)
        return i;
    return -1;
  };
  // Copies the vertices out, so the vector can be compared as a whole and doesn't depend on the
  // object afterwards.
  auto vertices = [](DisplayObject* o) {
    GPOINT* v = nullptr;
    const int n = o->GetVertices(&v);
    return std::vector<GPOINT>(v, v + n);
  };

  // The command on the selection: the one object it made, selected, of the
  // kind asked, in the place of the source.
  auto convert = [&](const char* selection, DisplayObject* source, UINT id, int kind) -> DisplayObject* {
    Select(selection);
    // Has to be read before the command runs, as the source is then no longer in the list. With
    // several sources the lowest is passed: removing it and those above it doesn't shift its
    // index, so the new object has to be found there.
    const int place = positionOf(source);
    frame->SendMessage(WM_COMMAND, id);
    AfxPumpMessages();
    // The lambda returns a pointer, and an ASSERT can only be used where nothing is returned. The
    // failure is therefore added by hand, and the callers stop on the null.
    if (list->GetSelectedCount() != 1) {
      ADD_FAILURE() << id << ": " << list->GetSelectedCount() << " selected";
      return nullptr;
    }
    DisplayObject* made = list->GetSelectedObject();
    EXPECT_EQ(made->m_kind, kind) << id;
    EXPECT_EQ(positionOf(made), place) << id;
    return made;
  };

  DisplayObject* curve = convert("Q", points[0], 1168, DOK_CURVE);  // in the lowest point's place
  ASSERT_NE(curve, nullptr);
  // The points were created from x 1000 to 2200, and the curve runs the other way, from the last
  // one to the first.
  EXPECT_EQ(vertices(curve), (std::vector<GPOINT>{{2200, 5000}, {1600, 5000}, {1000, 5000}}));
  // Only compares the address with those in the list, so it doesn't matter what has become of the
  // point itself.
  EXPECT_EQ(list->FindObject(points[0]), nullptr);

  // Works on the layer as the first conversion left it; nothing is undone between the three.
  DisplayObject* area = convert("c", curves[0], 1112, DOK_AREA);
  ASSERT_NE(area, nullptr);
  const std::vector<GPOINT> ring = vertices(area);
  // The curve has three vertices and the closing one makes four. Five would mean that the ring was
  // closed twice, three that it was left open.
  ASSERT_EQ(ring.size(), 4u) << "closed once by the first vertex";
  EXPECT_EQ(ring.front(), ring.back());
  // The sign depends on the direction in which the vertices run, so this checks the orientation of
  // the ring and not just its shape.
  EXPECT_GT(PolygonSignedArea(ring.data(), int(ring.size())), 0);

  DisplayObject* outline = convert("a", areas[0], 1113, DOK_CURVE);
  ASSERT_NE(outline, nullptr);
  // The area was created with four vertices. A lower bound is used so that a curve which repeats
  // its first vertex at the end passes as well.
  EXPECT_GE(vertices(outline).size(), 4u);
}

// The rules that ask for a linked worksheet or a thematic record: with a
// worksheet linked to the base-map layer, then with a hatch map over it,
// then with that layer locked.
TEST_F(MapCommands, EnablingWithALinkedWorksheetAndAThematicMap)
{
  // Walks one layer through three states with the same worksheet linked all the time, so
  // differences between the columns of the table come from the map type and the lock alone.
  MakeObjects();
  LXWksDoc* worksheet = CreateWorksheetDocument();
  ASSERT_NE(worksheet, nullptr);
  // Row 0 holds the column names; the one data row follows below it.
  ASSERT_TRUE(g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), 0, 0, "ID", WKS_TEXT));
  ASSERT_TRUE(g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), 0, 1, "Population", WKS_TEXT));
  // A number is handed to the engine by address, hence the named variable.
  const double people = 1200;
  ASSERT_TRUE(g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), 1, 0, "S0", WKS_TEXT));
  ASSERT_TRUE(g_wks.engine.wksSetCell(worksheet->GetSheetWindow(), 1, 1, &people, WKS_NUMBER));
  // The file name has an extension because Reload Data, in the rows below, depends on it. The file
  // itself is not opened by this test.
  layer->SetLinkedWorksheet(worksheet, 0, 0, "", "/data/states.csv", true);
  layer->m_idColumn = 0;
  // Owned by the test, which deletes it at the end. The layer only gets the pointer for states 1
  // and 2.
  auto* hatch = new HatchMapData(2);
  // Column 1 is Population, the numeric column written above.
  hatch->varColumn = 1;
  // expected: linked base map, linked hatch map, the hatch map locked
  const struct {
    unsigned id;
    const char* selection;
    // Three characters indexed by state. "110" for 1119 means enabled on the linked base map and
    // on the hatch map, and disabled once that is locked.
    const char* expected;
  } rows[] = {
      {1043, "a", "111"},  // Boundary Records: a linked worksheet and a boundary selected
      {1008, "", "111"},   // Create Data: a linked worksheet
      {1119, "a", "110"},  // Redefine Attributes
      {1281, "", "010"},   // Reload Data: not a base map, a data file with an extension
      {1121, "", "010"},   // Query Map Data: a thematic record, not a base map, rows to query
      {1136, "", "010"},   // Map Properties: not a base map
      {1197, "", "010"},   // Legend: visible, not a base map
  };
  for (int state = 0; state < 3; ++state) {
    // Type and record are changed together, so the layer is never asked about a hatch map without
    // its record or a base map with one.
    layer->SetMapType(state == 0 ? MAP_BASE : MAP_HATCH);
    layer->SetMapTypeData(state == 0 ? nullptr : hatch);
    layer->SetLocked(state == 2, false);
    for (const auto& row : rows) {
      Select(row.selection);
      EXPECT_EQ(Enabled(row.id), row.expected[state] == '1') << "command " << row.id << " in state " << state;
    }
  }
  layer->SetLocked(false, false);
  // The layer goes back to a base map and lets go of the record before the record is deleted, so
  // it never holds a pointer to freed memory.
  layer->SetMapType(MAP_BASE);
  layer->SetMapTypeData(nullptr);
  delete hatch;
  worksheet->SetModifiedFlag(false);  // nothing to save
  // Comes after the modified flag is cleared, so the worksheet has no changes to ask about when it
  // is released.
  layer->ReleaseWorksheets(false);
}

// The Map menu's Gradient Map and Contour Map items open their kinds' sheets
// for the active layer (Cancel there leaves it a base map).
TEST_F(MapCommands, GradientAndContourMapsOpenTheirSheetsFromTheMapMenu)
{
  MakeObjects();
  LXWksDoc* worksheet = CreateWorksheetDocument();
  ASSERT_NE(worksheet, nullptr);
  HWND sheet = worksheet->GetSheetWindow();
  ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, 0, 0, "ID", WKS_TEXT));
  ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, 0, 1, "Height", WKS_TEXT));
  // Fills rows 1 to 4 below the names: S0 with 10, S1 with 20, S2 with 30 and S3 with 40.
  for (int i = 0; i < 4; ++i) {
    const std::string id = "S" + std::to_string(i);
    const double value = 10.0 * (i + 1);
    ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, i + 1, 0, id.c_str(), WKS_TEXT));
    ASSERT_TRUE(g_wks.engine.wksSetCell(sheet, i + 1, 1, &value, WKS_NUMBER));
  }
  // linked as the program links a data file: the layer holds a reference
  AttachWorksheetToLayer(worksheet, layer, "/data/heights.csv", "");
  // Column 0 holds the ids S0 to S3 that were written above.
  layer->m_idColumn = 0;
  for (const auto& [id, kind] : {std::pair<UINT, const char*>{1090, "Gradient"}, {1093, "Contour"}}) {
    SCOPED_TRACE(kind);
    // New for each of the two items, so the second can't pass with the caption that the first one
    // left.
    std::string caption;
    // Queued before the menu item is chosen, because a modal sheet keeps control until it is
    // closed and nothing after the choice would run. The lambda writes to caption by reference,
    // which stays valid as the sheet is over before the pass ends.
    AfxQueueModalAction([&](CWnd* d) {
      CString text;
      d->GetWindowText(text);
      caption = static_cast<const char*>(text);
      // The message that a click on the Cancel button sends, so the sheet closes the way a user
      // would close it.
      d->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    ASSERT_TRUE(frame->MenuBar().ChooseMenuItem("Map", id));
    AfxPumpMessages();
    // Fails also if no sheet opened, as the caption is then still empty.
    EXPECT_NE(caption.find(kind), std::string::npos) << caption;
    EXPECT_EQ(layer->GetMapType(), MAP_BASE);
  }
  worksheet->SetModifiedFlag(false);  // nothing to save
  layer->ReleaseWorksheets(false);
}

// Global because the message box hook is a plain function pointer and can't carry a captured
// variable. Each test that uses it has to empty it first.
std::vector<std::string> g_boxes;
// Stands in for the message box: keeps the text and answers OK at once, so no window waits for a
// user.
int RecordBox(const char* text, const char*, UINT)
{
  g_boxes.emplace_back(text);
  return IDOK;
}

// Enter in the tool bar's "Search by ID" box while a worksheet window is
// active finds the box's text in the worksheet (from the active cell on,
// wrapping), remembers it at the head of the box's list, and says so when
// the text is nowhere.
TEST_F(MapCommands, EnterInTheSearchBoxFindsTheTextInTheActiveWorksheet)
{
  // The search starts at the active cell, so each step depends on where the one before it stopped;
  // the steps can't be reordered without new row numbers.
  ASSERT_TRUE(windows.worksheets);
  auto* sheet = dynamic_cast<LXWksDoc*>(windows.worksheets->FileNew());
  ASSERT_NE(sheet, nullptr);
  AfxPumpMessages();
  // One text per row in column A. "Ohio" stands in rows 2 and 4, which gives the repeated search a
  // next match and then a reason to wrap around.
  const char* cells[] = {"PID", "Iowa", "Ohio", "Utah", "Ohio"};
  for (int r = 0; r < 5; ++r)
    ASSERT_TRUE(g_wks.engine.wksSetCell(sheet->GetSheetWindow(), r, 0, cells[r], WKS_TEXT));
  POSITION pos = sheet->GetFirstViewPosition();
  CView* sheetView = sheet->GetNextView(pos);
  ASSERT_NE(sheetView, nullptr);
  // The search goes to whatever window is active. If this were still the map, the box would look
  // for a boundary object instead.
  ASSERT_EQ(frame->GetActiveView(), sheetView);
  // The state is shared by all searches of the program, so settings from an earlier search are put
  // back to their initial values.
  GetWorksheetFindState() = WorksheetFindState();  // column A
  g_boxes.clear();
  // The former hook is kept and put back after the last search, so that later tests get their own
  // message boxes again.
  const AfxMessageBoxHook oldHook = AfxSetMessageBoxHook(&RecordBox);
  CBCGPToolBar* bar = nullptr;
  CFindComboButton* box = frame->FindSearchByIdCombo(&bar);
  ASSERT_TRUE(box && bar);
  // Row and column, counted from zero. The -1 values remain if the engine reports no active cell,
  // and they match none of the expected pairs.
  auto activeCell = [&] {
    int row = -1, column = -1;
    g_wks.engine.wksGetActiveCell(sheetView->GetSafeHwnd(), &row, &column);
    return std::make_pair(row, column);
  };
  ASSERT_TRUE(lxtest::TypeIntoComboBox(bar, "Ohio"));
  AfxPumpMessages();
  EXPECT_EQ(activeCell(), std::make_pair(2, 0));
  EXPECT_STREQ(box->GetItem(0), "Ohio");
  EXPECT_TRUE(g_boxes.empty());
  // Enter again: the next one, then round to the first
  ASSERT_TRUE(lxtest::TypeIntoComboBox(bar, "Ohio"));
  AfxPumpMessages();
  // The search goes on behind the active cell, so it doesn't find row 2 again but the match in row
  // 4.
  EXPECT_EQ(activeCell(), std::make_pair(4, 0));
  ASSERT_TRUE(lxtest::TypeIntoComboBox(bar, "Ohio"));
  AfxPumpMessages();
  // Nothing matches after row 4, so the search starts over at the top and reaches row 2. No
  // message appears for this, as the count at the end shows.
  EXPECT_EQ(activeCell(), std::make_pair(2, 0));
  EXPECT_EQ(box->GetCount(), 1) << "the same text is not remembered twice";
  // a wildcard pattern, a new search
  ASSERT_TRUE(lxtest::TypeIntoComboBox(bar, "U*"));
  AfxPumpMessages();
  // The star stands for any rest, so "U*" matches "Utah" in row 3.
  EXPECT_EQ(activeCell(), std::make_pair(3, 0));
  // The newest text is at the head, and the earlier one moves down a place.
  EXPECT_STREQ(box->GetItem(0), "U*");
  EXPECT_STREQ(box->GetItem(1), "Ohio");
  // nothing: the end message, the cell stays
  ASSERT_TRUE(lxtest::TypeIntoComboBox(bar, "Maine"));
  AfxPumpMessages();
  EXPECT_EQ(activeCell(), std::make_pair(3, 0));
  AfxSetMessageBoxHook(oldHook);
  // Exactly one message for all five searches: the four that found something, the wrapped one
  // included, were silent.
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Find reached the end of search");
}

}  // namespace

namespace {

// The keys of the map window reach its commands: Delete, then Ctrl+Z and
// Ctrl+Y through the journal.
TEST_F(MapUndo, DeleteUndoAndRedoKeysReachTheMapWindow)
{
  // The same journal as in the test above, but reached by typed keys: it covers the way from the
  // window with the focus through the accelerators to the commands.
  MakeObjects();
  CSplashWnd::HideSplash();  // a key while it shows only hides it
  Select("a");
  // Keys are meant for the window with the focus; the pump lets the change of focus finish before
  // the first one is typed.
  view->SetFocus();
  AfxPumpMessages();
  const std::string before = Signature(list);
  BCGPTypeKey(view, VK_DELETE, FALSE, FALSE);
  AfxPumpMessages();
  // Kept as the state that Redo has to bring back.
  const std::string deleted = Signature(list);
  EXPECT_NE(deleted, before);
  EXPECT_EQ(Item(57643).text, "&Undo Deletion\tCtrl+Z");
  // The two flags after the key stand for Ctrl and Shift; Delete above is typed with neither.
  BCGPTypeKey(view, 'Z', TRUE, FALSE);
  AfxPumpMessages();
  EXPECT_EQ(Signature(list), before);
  BCGPTypeKey(view, 'Y', TRUE, FALSE);
  AfxPumpMessages();
  EXPECT_EQ(Signature(list), deleted);
}

// The Hyperlink command is enabled while any object of the active layer has
// a hyperlink, wherever in the layer it stands.
TEST_F(MapCommands, HyperlinkFollowsAnyObjectOfTheLayerWithOne)
{
  // MakeObjects gives areas[1] the only hyperlink, so the command starts out enabled and emptying
  // that one text has to disable it.
  MakeObjects();
  EXPECT_TRUE(Enabled(1046));
  areas[1]->HyperlinkStr.Empty();
  EXPECT_FALSE(Enabled(1046));
  std::vector<DisplayObject*> more;
  {
    // The inner block ends the scope before the enabling is asked for, so the scope covers only
    // the creation of the points.
    CurrentDocScope scope(doc, view);
    // A hundred points without a hyperlink, from x 1000 to 1990 in steps of 10, so that the layer
    // is long enough for a search that stops early to be noticed.
    for (int i = 0; i < 100; ++i)
      more.push_back(CreatePointObject(list, GPOINT{1000.0 + 10 * i, 7000}, nullptr, 0.0, 1, 0, 0));
  }
  ASSERT_TRUE(more.front() && more.back());
  EXPECT_FALSE(Enabled(1046));
  // The last, one from the middle and the first of the new points, then the first area, which is
  // older than all of them. Each gets the link, is checked and loses it again, so that only one
  // object has a link at a time and an answer kept from the previous pass would fail.
  for (DisplayObject* o : {more.back(), more[50], more.front(), static_cast<DisplayObject*>(areas[0])}) {
    o->HyperlinkStr = "https://example.org/one";
    EXPECT_TRUE(Enabled(1046));
    o->HyperlinkStr.Empty();
    EXPECT_FALSE(Enabled(1046));
  }
}

}  // namespace
