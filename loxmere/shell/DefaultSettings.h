// The default-settings table: the 734 named defaults of the settings file
// (map.set, or the file named with the set switch), read at start-up and
// read by every part of the program through typed getters by index. Each
// record carries a persistence mark: none (the program never changes it),
// "+" (changes last for the run) or "*" (changes are written back into the
// file at exit).
//
// The table is used on the user-interface thread only.
#pragma once

#include <cstdint>
#include <string>

#include "afx/CString.h"

enum DefSetIndex {
    DS_foVKM = 0, DS_fiAppend = 1, DS_fiOptions = 2, DS_fiScaleMap = 3, DS_fiFile = 4,
    DS_fxFile = 5, DS_projInFile = 6, DS_projOutFile = 7, DS_projType = 8, DS_alOrgLon = 9,
    DS_alOrgLat = 10, DS_alStdParal1 = 11, DS_alStdParal2 = 12, DS_alFalseEasting = 13, DS_alFalseNorthing = 14,
    DS_alScale = 15, DS_miCentralMeridian = 16, DS_miFalseEasting = 17, DS_miFalseNorthing = 18, DS_miScale = 19,
    DS_moCentralMeridian = 20, DS_moFalseEasting = 21, DS_moFalseNorthing = 22, DS_moScale = 23, DS_vaCentralMeridian = 24,
    DS_vaFalseEasting = 25, DS_vaFalseNorthing = 26, DS_vaScale = 27, DS_siCentralMeridian = 28, DS_siFalseEasting = 29,
    DS_siFalseNorthing = 30, DS_siScale = 31, DS_roFalseEasting = 32, DS_roFalseNorthing = 33, DS_roScale = 34,
    DS_rsCentralMeridian = 35, DS_rsFalseEasting = 36, DS_rsFalseNorthing = 37, DS_rsScale = 38, DS_e4CentralMeridian = 39,
    DS_e4FalseEasting = 40, DS_e4FalseNorthing = 41, DS_e4Scale = 42, DS_e6CentralMeridian = 43, DS_e6FalseEasting = 44,
    DS_e6FalseNorthing = 45, DS_e6Scale = 46, DS_meCentralLon = 47, DS_meCentralLat = 48, DS_meFalseEasting = 49,
    DS_meFalseNorthing = 50, DS_meScale = 51, DS_caCentralLon = 52, DS_caCentralLat = 53, DS_caFalseEasting = 54,
    DS_caFalseNorthing = 55, DS_caScale = 56, DS_boCentralLon = 57, DS_boStdParal = 58, DS_boFalseEasting = 59,
    DS_boFalseNorthing = 60, DS_boScale = 61, DS_gnCentralLon = 62, DS_gnStdParal = 63, DS_gnFalseEasting = 64,
    DS_gnFalseNorthing = 65, DS_gnScale = 66, DS_aeCentralLon = 67, DS_aeStdParal = 68, DS_aeFalseEasting = 69,
    DS_aeFalseNorthing = 70, DS_aeScale = 71, DS_laCentralLon = 72, DS_laStdParal = 73, DS_laFalseEasting = 74,
    DS_laFalseNorthing = 75, DS_laScale = 76, DS_orCentralLon = 77, DS_orCentralLat = 78, DS_orFalseEasting = 79,
    DS_orFalseNorthing = 80, DS_orScale = 81, DS_ecCentralLon = 82, DS_ecStdParal = 83, DS_ecFalseEasting = 84,
    DS_ecFalseNorthing = 85, DS_ecScale = 86, DS_poCentralLon = 87, DS_poCentralLat = 88, DS_poFalseEasting = 89,
    DS_poFalseNorthing = 90, DS_poScale = 91, DS_tmCentralLon = 92, DS_tmCentralLat = 93, DS_tmCentralScaleFactor = 94,
    DS_tmFalseEasting = 95, DS_tmFalseNorthing = 96, DS_tmScale = 97, DS_gaCentralLon = 98, DS_gaCentralLat = 99,
    DS_gaCentralScaleFactor = 100, DS_gaFalseEasting = 101, DS_gaFalseNorthing = 102, DS_gaScale = 103, DS_psCentralLon = 104,
    DS_psCentralLat = 105, DS_psCentralScaleFactor = 106, DS_psFalseEasting = 107, DS_psFalseNorthing = 108, DS_psScale = 109,
    DS_lcOrgLon = 110, DS_lcOrgLat = 111, DS_lcStdParal1 = 112, DS_lcStdParal2 = 113, DS_lcFalseEasting = 114,
    DS_lcFalseNorthing = 115, DS_lcScale = 116, DS_ecoOrgLon = 117, DS_ecoOrgLat = 118, DS_ecoStdParal1 = 119,
    DS_ecoStdParal2 = 120, DS_ecoFalseEasting = 121, DS_ecoFalseNorthing = 122, DS_ecoScale = 123, DS_hoCentralLat = 124,
    DS_hoLonPoint1 = 125, DS_hoLatPoint1 = 126, DS_hoLonPoint2 = 127, DS_hoLatPoint2 = 128, DS_hoCentralScaleFactor = 129,
    DS_hoUseAzimuthalForm = 130, DS_hoAzimuthAngle = 131, DS_hoCartesianCoord = 132, DS_hoApplyOffset = 133, DS_hoFalseEasting = 134,
    DS_hoFalseNorthing = 135, DS_hoScale = 136, DS_omLonPoint1 = 137, DS_omLatPoint1 = 138, DS_omLonPoint2 = 139,
    DS_omLatPoint2 = 140, DS_omCentralScaleFactor = 141, DS_omFalseEasting = 142, DS_omFalseNorthing = 143, DS_omScale = 144,
    DS_datPID = 145, DS_datFile = 146, DS_datZIPFile = 147, DS_datZIP = 148, DS_datZIPCoordX = 149,
    DS_datZIPCoordY = 150, DS_prReduce = 151, DS_prScale = 152, DS_prCopy = 153, DS_prCenter = 154,
    DS_prXover = 155, DS_prYover = 156, DS_prCollate = 157, DS_prSelection = 158, DS_PasteFmt = 159,
    DS_PasteBreak = 160, DS_selArea = 161, DS_selCurve = 162, DS_selPoint = 163, DS_selText = 164,
    DS_selRect = 165, DS_selRoundRect = 166, DS_selSquare = 167, DS_selEllipse = 168, DS_selCircle = 169,
    DS_selLegend = 170, DS_selPID = 171, DS_selSID = 172, DS_selBitmap = 173, DS_selMetafile = 174,
    DS_selScale = 175, DS_sbiFlags = 176, DS_fobFindFlags = 177, DS_fobObjArea = 178, DS_fobObjCurve = 179,
    DS_fobObjPoint = 180, DS_fobObjRect = 181, DS_fobObjRndRect = 182, DS_fobObjSquare = 183, DS_fobObjEllipse = 184,
    DS_fobObjCircle = 185, DS_fobObjText = 186, DS_fobStrPID = 187, DS_fobStrSID = 188, DS_fobStrAttrib1 = 189,
    DS_fobStrAttrib2 = 190, DS_fobStrHyperlink = 191, DS_swArea = 192, DS_swCurve = 193, DS_swPoint = 194,
    DS_swText = 195, DS_swRect = 196, DS_swRoundRect = 197, DS_swSquare = 198, DS_swEllipse = 199,
    DS_swCircle = 200, DS_swLegend = 201, DS_swPID = 202, DS_swSID = 203, DS_swBitmap = 204,
    DS_swMetafile = 205, DS_swScale = 206, DS_legUnlink = 207, DS_legAscend = 208, DS_legRect = 209,
    DS_legVertLegends = 210, DS_legNoSpace = 211, DS_legNoEdge = 212, DS_legVertSamples = 213, DS_legVertVars = 214,
    DS_legVertSampleLabel = 215, DS_legTextOnLeftOfSample = 216, DS_legClassName = 217, DS_legColorDescOnly = 218, DS_legClassHits = 219,
    DS_legNSamples = 220, DS_legNColumns = 221, DS_legFormat = 222, DS_legFill = 223, DS_legLine = 224,
    DS_legFont = 225, DS_legTitleFont = 226, DS_sbBarStyle = 227, DS_sbNCycle = 228, DS_sbNSubdiv = 229,
    DS_sbLabAng = 230, DS_sbUnitType = 231, DS_sbLine = 232, DS_sbFont = 233, DS_sbCycleSp = 234,
    DS_sbLabFmt = 235, DS_sbShowStdParallel = 236, DS_sbShowStdParallelAbove = 237, DS_sbShowLabelAbove = 238, DS_sbShowUnitName = 239,
    DS_sbShowUnitNameAbove = 240, DS_sbShowDescAbove = 241, DS_sbShowSubdivision = 242, DS_sbShowRFScale = 243, DS_sbShowRFScaleAbove = 244,
    DS_arRotation = 245, DS_dFlags = 246, DS_dUserLimMin = 247, DS_dUserLimMax = 248, DS_hchFlags = 249,
    DS_hchRangeType = 250, DS_hchDrawType = 251, DS_hchWidth = 252, DS_hchNRanges = 253, DS_hchNoDataRange = 254,
    DS_hchOtherRange = 255, DS_hchSDUnitsInc = 256, DS_hchUserLimMin = 257, DS_hchUserLimMax = 258, DS_hchFgClrFile = 259,
    DS_hchBgClrFile = 260, DS_hchPatFill = 261, DS_denFlags = 262, DS_denMaxDots = 263, DS_denDotSum = 264,
    DS_denSymbol = 265, DS_denFillClr4Neg = 266, DS_denEdgeClr4Neg = 267, DS_pieFlagsGlobal = 268, DS_pieFlagsPercentage = 269,
    DS_pieFlagsUseAbsVal = 270, DS_pieFlags3D = 271, DS_pieFlags3DUseUniFill = 272, DS_pieFlagsTextOutsidePie = 273, DS_pieFlagsPropSqRoot = 274,
    DS_pieFlagsTextUsePieColor = 275, DS_pieFlagsTextLeadUsePieColor = 276, DS_pieFlagsHorzText = 277, DS_pieFlagsTextLead = 278, DS_pieFlagsMapMinRad2Dat0 = 279,
    DS_pieSizeMapping = 280, DS_pieOffsetType = 281, DS_pieOffsetX = 282, DS_pieOffsetY = 283, DS_pieLine = 284,
    DS_pieLeadLine = 285, DS_pieLeadES = 286, DS_pieFont = 287, DS_pieWallFill = 288, DS_pieMinWallHeight = 289,
    DS_pieMaxWallHeight = 290, DS_pieTextOffset = 291, DS_barFlagsProportion = 292, DS_barFlagsGlobal = 293, DS_barFlagsShading = 294,
    DS_barFlags3D = 295, DS_barFlags3DUseUniFill = 296, DS_barFlagsAllowNegBar = 297, DS_barFlagsBaseLine = 298, DS_barFlagsStack = 299,
    DS_barFlagsHorizontal = 300, DS_barFlagsMark = 301, DS_barFlagsDrawText = 302, DS_barFlagsTextToLeft = 303, DS_barFlagsTextUseBarColor = 304,
    DS_barFlagsTextLeadUseBarColor = 305, DS_barFlagsAlignHorzBarText = 306, DS_barOffsetType = 307, DS_barOffsetX = 308, DS_barOffsetY = 309,
    DS_barLine = 310, DS_barBaseline = 311, DS_barBaselineFill = 312, DS_bar3DSideFill = 313, DS_barHorzLead = 314,
    DS_barVertLead = 315, DS_barFont = 316, DS_barLeadLine = 317, DS_barLeadES = 318, DS_symFlags = 319,
    DS_symMinSize = 320, DS_symMaxSize = 321, DS_symOrgX = 322, DS_symOrgY = 323, DS_symOffsetType = 324,
    DS_symOffsetX = 325, DS_symOffsetY = 326, DS_symSymbol = 327, DS_symAngle = 328, DS_symAngleCol = 329,
    DS_symMinAngle = 330, DS_symMaxAngle = 331, DS_symFillClr4Neg = 332, DS_symEdgeClr4Neg = 333, DS_lgFlagsBaseline = 334,
    DS_lgFlagsBreakline = 335, DS_lgFlagsDescending = 336, DS_lgFlagsHorizontal = 337, DS_lgWidth = 338, DS_lgGraphHeight = 339,
    DS_lgBaseHeight = 340, DS_lgOffsetType = 341, DS_lgOffsetX = 342, DS_lgOffsetY = 343, DS_lgFill = 344,
    DS_lgLine = 345, DS_lgFill4Neg = 346, DS_lgLine4Neg = 347, DS_lgProfFill = 348, DS_lgProfLine = 349,
    DS_lgBaseLine = 350, DS_lgBreakLine = 351, DS_flFlags = 352, DS_flLine = 353, DS_flLineES = 354,
    DS_flMinWidth = 355, DS_flMaxWidth = 356, DS_flUserLimMin = 357, DS_flUserLimMax = 358, DS_flFlowMethod = 359,
    DS_flDataMethod = 360, DS_flEndColPID = 361, DS_flEndOffset = 362, DS_flShape = 363, DS_flBulge = 364,
    DS_flSDUnitsInc = 365, DS_flClassMethod = 366, DS_flNumClasses = 367, DS_flLabelType = 368, DS_prmZMin = 369,
    DS_prmZMax = 370, DS_prmVectorOffset = 371, DS_prmRot = 372, DS_prmTilt = 373, DS_prmDist = 374,
    DS_prmPercent = 375, DS_prmGlobal = 376, DS_prmPerspective = 377, DS_prmKeepPrism = 378, DS_prmUserLim = 379,
    DS_prmUserLimMin = 380, DS_prmUserLimMax = 381, DS_prmBehindBasemap = 382, DS_prmConvertToPyramid = 383, DS_prmStackVectorMap = 384,
    DS_prmBoundingBox = 385, DS_prmUseAbsVal = 386, DS_prmMapMinHeight2Dat0 = 387, DS_prmMatFlagsEnableLight = 388, DS_prmMatFlagsEmission = 389,
    DS_prmMatFlagsAddEdge = 390, DS_prmMatFlagsUseAreaEdgeColor = 391, DS_prmMatFlagsTopsOnly = 392, DS_prmMatFlagsAddTopEdgeOnly = 393, DS_prmMatColorMethod = 394,
    DS_prmMatTopDiffuse = 395, DS_prmMatBotDiffuse = 396, DS_prmMatTopShineness = 397, DS_prmMatEdgeColor = 398, DS_prmHorzLight = 399,
    DS_prmVertLight = 400, DS_prmHeightClrFile = 401, DS_prmTextureFlags = 402, DS_prmTexturePattern = 403, DS_prmTextureBitmapFile = 404,
    DS_prmColorColFlags = 405, DS_prmColorCol = 406, DS_prmClassMethod = 407, DS_prmSDUnitsInc = 408, DS_prmClassClrFile = 409,
    DS_prmNClasses = 410, DS_prmUndefinedColor = 411, DS_prmClassUserMin = 412, DS_prmClassUserMax = 413, DS_pinFlags = 414,
    DS_pinCoordUnits = 415, DS_pinXCol = 416, DS_pinYCol = 417, DS_pinVarCol = 418, DS_pinLabCol = 419,
    DS_pinSymCol = 420, DS_pinOffsetType = 421, DS_pinOffsetX = 422, DS_pinOffsetY = 423, DS_pinSymAngle = 424,
    DS_pinLabAngle = 425, DS_pinFreqency = 426, DS_pinAppend = 427, DS_pinScaleMap = 428, DS_pinFont = 429,
    DS_pinLabFmt = 430, DS_pinLocMethod = 431, DS_pinPinMethod = 432, DS_pinSDUnitsInc = 433, DS_pinClassMethod = 434,
    DS_pinNumClasses = 435, DS_pinUserLimMin = 436, DS_pinUserLimMax = 437, DS_pinAtt1Col = 438, DS_pinAtt2Col = 439,
    DS_pinHyperlinkCol = 440, DS_pinConditionCol = 441, DS_pinOp = 442, DS_pinConditionStr = 443, DS_pinSymAngleCol = 444,
    DS_grdFlags = 445, DS_grdClrFile = 446, DS_grdColorMethod = 447, DS_grdCornerColor = 448, DS_gdAllLayers = 449,
    DS_gdNrow = 450, DS_gdNcol = 451, DS_gdMethod = 452, DS_gdFileFormat = 453, DS_gdNoSearch = 454,
    DS_gdNumSect = 455, DS_gdsDatPerSect = 456, DS_gdsMaxEmpty = 457, DS_gdsMinData = 458, DS_gdsMaxData = 459,
    DS_gdsRad1 = 460, DS_gdsRad2 = 461, DS_gdsAngle = 462, DS_gdoPower = 463, DS_gdoSmooth = 464,
    DS_gdoAngle = 465, DS_gdoRatio = 466, DS_gdoRad1 = 467, DS_gdoRad2 = 468, DS_gdoDrift = 469,
    DS_gdKrigType = 470, DS_gdoMaxResid = 471, DS_gdoMaxIter = 472, DS_gdoIntTens = 473, DS_gdoBndTens = 474,
    DS_gdoRelax = 475, DS_gdoXorder = 476, DS_gdoYorder = 477, DS_gdoTotOrder = 478, DS_gdoBasis = 479,
    DS_gdoRsq = 480, DS_gdoQuadN = 481, DS_gdoWeightN = 482, DS_gdoMetric = 483, DS_gdoLPOrder = 484,
    DS_terFlags = 485, DS_terNumTerritories = 486, DS_terFgClrFile = 487, DS_terBgClrFile = 488, DS_terPatFill = 489,
    DS_terUndefFill = 490, DS_terDrawType = 491, DS_terWidth = 492, DS_terClassVarCol = 493, DS_terClassMethod = 494,
    DS_terSDUnitsInc = 495, DS_terClassUserMin = 496, DS_terClassUserMax = 497, DS_carFlags = 498, DS_carAbsVal = 499,
    DS_carFriction = 500, DS_carRatio = 501, DS_carIteration = 502, DS_carLine = 503, DS_carFill = 504,
    DS_conContourOnTop = 505, DS_conContourBox = 506, DS_conLimitToArea = 507, DS_conKeepContours = 508, DS_conAutoLevel = 509,
    DS_conLevelCount = 510, DS_conClassMethod = 511, DS_conSDUnitsInc = 512, DS_conLevelSrcType = 513, DS_conMin = 514,
    DS_conMax = 515, DS_conInt = 516, DS_conSmooth = 517, DS_conSmoothAmt = 518, DS_conBlnLine = 519,
    DS_conBlnFill = 520, DS_conFont = 521, DS_conLabFmt = 522, DS_conLLDist = 523, DS_conLEDist = 524,
    DS_conLabUp = 525, DS_conCurveTol = 526, DS_conLabFirst = 527, DS_conLabSet = 528, DS_conLabSkip = 529,
    DS_conHachDir = 530, DS_conHachAll = 531, DS_conSolidHach = 532, DS_conMinHachWidth = 533, DS_conHachESStart = 534,
    DS_conHachESEnd = 535, DS_conHachESScale = 536, DS_conHachLen = 537, DS_conHachFirst = 538, DS_conHachSet = 539,
    DS_conHachSkip = 540, DS_conLineType = 541, DS_conMinLine = 542, DS_conMaxLineWidth = 543, DS_conLineClr = 544,
    DS_conMinLineData = 545, DS_conMaxLineData = 546, DS_conLineFirst = 547, DS_conLineSet = 548, DS_conLineSkip = 549,
    DS_conFill = 550, DS_conMinFill = 551, DS_conFillFgClr = 552, DS_conMinFillFgData = 553, DS_conMaxFillFgData = 554,
    DS_conFillBgClr = 555, DS_conMinFillBgData = 556, DS_conMaxFillBgData = 557, DS_conFillFirst = 558, DS_conFillSet = 559,
    DS_conFillSkip = 560, DS_conInLvl = 561, DS_conOutLvl = 562, DS_vecFlags = 563, DS_vecClrFile = 564,
    DS_vecSym = 565, DS_vecXFreq = 566, DS_vecYFreq = 567, DS_vecSymLine = 568, DS_vecSymFill = 569,
    DS_vecColorMethod = 570, DS_vecSymOrg = 571, DS_vecSclMethod = 572, DS_vecReverse = 573, DS_vecMinHead = 574,
    DS_vecMaxHead = 575, DS_vecMinShaft = 576, DS_vecMaxShaft = 577, DS_vecMinWidth = 578, DS_vecMaxWidth = 579,
    DS_vecClassMethod = 580, DS_vecSDUnitsInc = 581, DS_vecNumClasses = 582, DS_vecUndefColor = 583, DS_tbbFlags = 584,
    DS_tbbTextureBitmapFile = 585, DS_bndEmphasize = 586, DS_bndThinMethod = 587, DS_bndThinDist = 588, DS_bndThinNthVert = 589,
    DS_bndThinAverage = 590, DS_gratUnderMap = 591, DS_gratAuto = 592, DS_gratLimitLon = 593, DS_gratLimitLat = 594,
    DS_gratOnCurLayer = 595, DS_gratShowBkFill = 596, DS_gratBkFillUnderAll = 597, DS_gratFlipText = 598, DS_gratBkFill = 599,
    DS_gratUnits = 600, DS_gratLabUnits = 601, DS_lonGratFlags = 602, DS_lonGratFreq = 603, DS_lonGratOffset = 604,
    DS_lonGratLine = 605, DS_lonGratFont = 606, DS_lonGratFormat = 607, DS_latGratFlags = 608, DS_latGratFreq = 609,
    DS_latGratOffset = 610, DS_latGratLine = 611, DS_latGratFont = 612, DS_latGratFormat = 613, DS_bzFlags = 614,
    DS_bzDist = 615, DS_wqFlags = 616, DS_wqBndFlags = 617, DS_wqVerb = 618, DS_wqRegion = 619,
    DS_wqExpr = 620, DS_wqLine = 621, DS_wqFill = 622, DS_wqSymbol = 623, DS_wqMQEFile = 624,
    DS_dqFlags = 625, DS_dqBndFlags = 626, DS_dqVerb = 627, DS_dqRegion = 628, DS_dqFields = 629,
    DS_dqTables = 630, DS_dqExpr = 631, DS_dqLine = 632, DS_dqFill = 633, DS_dqSymbol = 634,
    DS_dfsFlags = 635, DS_dfsMiscFlags = 636, DS_dfsAction = 637, DS_dfsDist = 638, DS_dfsLine = 639,
    DS_dfsFill = 640, DS_dfsSymbol = 641, DS_qsdFlags = 642, DS_qsdAction = 643, DS_qsdMethod = 644,
    DS_qsdNumObjs = 645, DS_qsdNthVal = 646, DS_qsdLine = 647, DS_qsdFill = 648, DS_qsdSymbol = 649,
    DS_sqlQueryStr = 650, DS_vrLine = 651, DS_vrFill = 652, DS_vrSymbol = 653, DS_ipSymbol = 654,
    DS_chLine = 655, DS_chFill = 656, DS_dsLeadLine = 657, DS_dsLeadES = 658, DS_aatLeadLine = 659,
    DS_aatLeadES = 660, DS_bbBufferDist = 661, DS_bbInnerColor = 662, DS_bbOuterColor = 663, DS_mcCollarLine = 664,
    DS_mcCollarFill = 665, DS_mcShowUnitName = 666, DS_mcLimUnitType = 667, DS_mcInShowTic = 668, DS_mcInShowMinorTic = 669,
    DS_mcInNumSubDiv = 670, DS_mcInUnitType = 671, DS_mcInMajorLen = 672, DS_mcInMajorLine = 673, DS_mcInMajorShowLab = 674,
    DS_mcInMajorLabAng = 675, DS_mcInMajorLabOrien = 676, DS_mcInMajorLabFreq = 677, DS_mcInMajorLabOffset = 678, DS_mcInMajorLabFont = 679,
    DS_mcInMajorLabFmt = 680, DS_mcInMinorLen = 681, DS_mcInMinorLine = 682, DS_mcInMinorShowLab = 683, DS_mcInMinorLabAng = 684,
    DS_mcInMinorLabOrien = 685, DS_mcInMinorLabFreq = 686, DS_mcInMinorLabOffset = 687, DS_mcInMinorLabFont = 688, DS_mcInMinorLabFmt = 689,
    DS_mcOutShowTic = 690, DS_mcOutShowMinorTic = 691, DS_mcOutNumSubDiv = 692, DS_mcOutUnitType = 693, DS_mcOutMajorLen = 694,
    DS_mcOutMajorLine = 695, DS_mcOutMajorShowLab = 696, DS_mcOutMajorLabAng = 697, DS_mcOutMajorLabOrien = 698, DS_mcOutMajorLabFreq = 699,
    DS_mcOutMajorLabOffset = 700, DS_mcOutMajorLabFont = 701, DS_mcOutMajorLabFmt = 702, DS_mcOutMinorLen = 703, DS_mcOutMinorLine = 704,
    DS_mcOutMinorShowLab = 705, DS_mcOutMinorLabAng = 706, DS_mcOutMinorLabOrien = 707, DS_mcOutMinorLabFreq = 708, DS_mcOutMinorLabOffset = 709,
    DS_mcOutMinorLabFont = 710, DS_mcOutMinorLabFmt = 711, DS_fpeEnable = 712, DS_fpeDisable = 713, DS_xPageSize = 714,
    DS_yPageSize = 715, DS_psLandscape = 716, DS_gcDataSourceType = 717, DS_gcVKIRootFolder = 718, DS_gcGDTRootFolder = 719,
    DS_gcGDTSHPRootFolder = 720, DS_gcAddressCol = 721, DS_gcAddress2Col = 722, DS_gcCityCol = 723, DS_gcStateCol = 724,
    DS_gcZIPCol = 725, DS_gcSeparateCols = 726, DS_gcAddress2Exist = 727, DS_gcClosestMatch = 728, DS_gcZIPCentroid = 729,
    DS_gcOutputRetStr = 730, DS_gcLabelFirstRow = 731, DS_gcInteractive = 732, DS_wmcSymbol = 733,
    DS_COUNT = 734
};

// Persistence marks (bits 0-1 of an entry's flags) and the changed flag.
enum { DSMARK_NONE = 0, DSMARK_RUN = 1, DSMARK_SAVE = 2, DSFLAG_MARK_MASK = 3, DSFLAG_CHANGED = 4 };

// Check kinds of the number getters.
enum {
    DSCHECK_ANY = 1,      // any number
    DSCHECK_GE = 2,       // value >= min                 (5079)
    DSCHECK_GT = 3,       // value > min                  (5080)
    DSCHECK_GE_LE = 4,    // min <= value <= max          (5081)
    DSCHECK_GE_LT = 5,    // min <= value < max           (5082)
    DSCHECK_GT_LE = 6,    // min < value <= max           (5083)
    DSCHECK_GT_LT = 7,    // min < value < max            (5084)
    DSCHECK_LE = 8,       // value <= max                 (5085)
    DSCHECK_LT = 9,       // value < max                  (5086)
};

// One entry of the table.
struct DefaultSetting {
    const char* name;     // the name in the file (compared without case)
    uint16_t flags;       // mark of the record last read or applied, DSFLAG_CHANGED
    bool isSet;           // false: not set (the getters use their defaults)
    std::string value;    // the value text while isSet
    const char* letters;  // choice settings: the allowed letters; else null
};

// The table, indexes 0..733, followed by an end entry (null name).
extern DefaultSetting g_defaultSettings[DS_COUNT + 1];

// ---------------------------------------------------------------------------
// Access by index. An index outside 0..733 is the internal error (ThrowError).

const char* GetDefSetName(int index);
// The value text, or null when not set.
const char* GetDefSetValue(int index);
int GetDefSetMark(int index);
bool IsDefSetChanged(int index);
// Reports 5061 "Invalid format for default setting %s." for the setting.
void ReportBadDefSet(int index);
// The index of a name (without case), -1 when there is none. The search
// starts after the entry found last and wraps around.
int FindDefSetIndex(const char* name);

// Text getters: the value, else the default; true when the setting was set.
bool GetDefSetText(int index, const char* def, char* buffer, int length);
bool GetDefSetString(int index, const char* def, CString& out);
// As the text getters; with a default extension, it is added when the name
// has none.
bool GetDefSetFileName(int index, const char* def, const char* defExt, char* buffer, int length);
bool GetDefSetFileNameString(int index, const char* def, const char* defExt, CString& out);

// Number getters: the value checked by `check` against min / max (kinds
// above), else the default (false). Not set or "a..." (auto): the default
// silently; not a number: 5061; out of limits: 5079-5086. Integers are
// truncated toward zero; a number the type cannot hold reports 5061.
bool GetDefSetDouble(int index, double def, double& out, int check, double min, double max);
bool GetDefSetInt(int index, int32_t def, int32_t& out, int check, int32_t min, int32_t max);
bool GetDefSetLong(int index, int32_t def, int32_t& out, int check, int32_t min, int32_t max);
bool GetDefSetULong(int index, uint32_t def, uint32_t& out, int check, uint32_t min, uint32_t max);
bool GetDefSetShort(int index, int16_t def, int16_t& out, int check, int16_t min, int16_t max);
bool GetDefSetUShort(int index, uint16_t def, uint16_t& out, int check, uint16_t min, uint16_t max);
// The number checked to lie in 0..1; true when not 0.
bool GetDefSetBool(int index, bool def, bool& out);
bool GetDefSetBool(int index, unsigned char def, unsigned char& out);

// Page lengths: the value is written in the document's page units (1 inches,
// 2 centimetres; `pageUnits` comes from the document the length is for), the
// default and the result are thousandths of an inch. Minimum and maximum are
// in page units, as the double getter takes them.
bool GetDefSetPageLength(int index, int32_t def, int32_t& out, int check, double min, double max,
                         int pageUnits);
bool GetDefSetPageLengthShort(int index, int16_t def, int16_t& out, int check, double min, double max,
                              int pageUnits);

// Choice getters: base + the position (decimal digits, or one of the
// setting's letters, first character only, without case), else the default;
// an unknown letter or a position too large reports 5061.
bool GetDefSetChoice(int index, int def, int& out, int base);
bool GetDefSetChoiceShort(int index, int16_t def, int16_t& out, int base);
bool GetDefSetChoiceBool(int index, bool def, bool& out);

// Setters. Nothing is stored for a setting without mark (result true); a
// "*" setting is marked changed. Null or empty text makes it not set.
bool SetDefSetText(int index, const char* text);
bool SetDefSetInt(int index, int value);
bool SetDefSetDouble(int index, double value);   // "%.14lG"
// "%.14lG" with the exponent in at least three digits, as the settings files
// have always been written ("1.5E+020").
std::string FormatDefSetDouble(double value);

// ---------------------------------------------------------------------------
// The settings file

// Start-up: reads the settings file named on the command line when given,
// else map.set found through the data-file search (5015 when missing).
bool LoadDefaultSettings(const char* commandLineFile = nullptr);
// Reads a settings file (".set" added when the path has no extension) into
// the table and makes it the current settings file. A missing file: 5015 and
// false. A bad line (unknown name, or longer than 399 characters) is reported
// with 5060 and its line number and skipped; the following lines are still
// applied, and the result is false.
bool LoadSettingsFile(const char* path);
// Writes the changed settings back into the file, replacing it in one step;
// true when nothing had to be written or all went well.
bool WriteBackSettingsFile(const char* path);
// A settings file that is there but is no regular file (a link to a device,
// a FIFO, a folder) or is too large is reported by its name and the reason,
// not as a file that cannot be found; `consequence` ends the sentence. True
// when err (an errno value of the bounded reader) was such a refusal and it
// was reported.
bool ReportRefusedSettingsFile(const std::string& path, int err, const char* consequence);
// Applies one record (one line of the file) to the table; false for an
// unknown name. A line without name changes nothing (true).
bool ParseSettingRecord(const char* line, bool markChanged);
// Rebuilds a record in place with the new mark and value (null: cleared),
// keeping its comment at its column where possible. `line` holds at most 399
// characters and its line break; false ("Setting record too long") when the
// record would grow beyond that.
bool RewriteSettingRecord(char* line, int mark, const char* value);
bool RewriteSettingRecord(std::string& line, int mark, const char* value);
// Frees every value (at exit, after the write-back).
void FreeDefaultSettings();

// The full path of the settings file that was loaded last (empty: none).
const char* GetCurrentSettingsFile();
void SetCurrentSettingsFile(const char* path);

// One record of a settings file split into its fields (file format of the
// settings file; the Options sheet shows the comment's tokens).
struct SettingRecordFields {
    std::string name;     // empty: the line is no record
    int mark = 0;         // 0 none, 1 "+", 2 "*"
    std::string value;    // trailing white space removed
    std::string comment;  // after the first ';' outside double quotes
    bool hasComment = false;
};
SettingRecordFields SplitSettingRecord(const char* line);

// Resets the floating-point unit, then applies default settings 712 fpeEnable
// (unmask invalid, denormal, division by zero, overflow, underflow) or 713
// fpeDisable (mask all).
void SetFpuControlWord();
