// INF reading through Wine's real SetupAPI (a real-world INF and small INFs for each edge) and the target
// search over real folders: which file the search takes, in which order it tries the folders, and how it
// records what it found.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "env/environment.h"
#include "install/collector.h"
#include "install/inf_info.h"
#include "item_cd.h"
#include "test_support.h"

using item_test::Inf;
using item_test::ItemCd;

namespace {

// Two printer models with install sections: the first builds on the universal driver, the second includes
// a second INF on the same line.
const std::string kModels =
    "[Corvane.NTx86]\r\n"
    "\"Corvane CV-2400 Series PCL 6\" = CV2400.GPD, USBPRINT\\CorvaneCV-2400\r\n"
    "\"Corvane CV-2400 Series PS\" = CV2400PS.PPD\r\n"
    "\"Corvane Bare\"\r\n"
    "[CV2400.GPD]\r\nInclude=NTPRINT.INF\r\nNeeds=UNIDRV.OEM\r\n"
    "[CV2400PS.PPD]\r\nInclude=NTPRINT.INF, corvane.inf\r\nNeeds=PSCRIPT.OEM\r\n";

// Builds the path of the checked-in INF from the TEST_SOURCE_DIR environment variable, converted
// to a Windows path, so the result does not depend on the current folder.
std::string GhostPdf() {
  return testing_support::WinPath(testing_support::Env("TEST_SOURCE_DIR")) + "\\tests\\install\\data\\ghostpdf.inf";
}

// Reads the real INF with index 0 and no name, so the first model is taken. It then looks drivers
// up by name, including one the INF lacks, and checks GetClass's buffer rule.
TEST(InfInfo, RealPostScriptInf) {
  ItemCd cd("inf_ghost");
  ASSERT_TRUE(cd.Start(""));
  CInfInfo inf(cd.Log());
  ASSERT_TRUE(inf.Init(GhostPdf().c_str(), 0, "")) << cd.LogText();
  EXPECT_STREQ(inf.Class(), "Printer");
  EXPECT_STREQ(inf.Manufacturer(), "Ghostscript");
  EXPECT_STREQ(inf.ModelsSection(), "Ghostscript") << "the undecorated models section exists";
  EXPECT_STREQ(inf.DriverName(), "Ghostscript PDF");
  EXPECT_EQ(inf.DriverIndex(), 0);
  EXPECT_TRUE(inf.IsUniversalDriver()) << "includes NTPRINT.INF and needs PSCRIPT.OEM";

  // By name, without regard to case: the name as searched for, its line number.
  ASSERT_TRUE(inf.Init(GhostPdf().c_str(), 0, "GHOSTSCRIPT pdf"));
  // The stored name keeps the caller's spelling rather than the INF's, which shows that the match
  // ignored case.
  EXPECT_STREQ(inf.DriverName(), "GHOSTSCRIPT pdf");
  // A driver the INF does not have.
  EXPECT_FALSE(inf.Init(GhostPdf().c_str(), 0, "Ghostscript PCL"));
  // A failed lookup by name logs the missing name in brackets.
  EXPECT_TRUE(cd.Logged("Can not find driver name in this inf [Ghostscript PCL]")) << cd.LogText();
  EXPECT_STREQ(inf.Class(), "Printer") << "the class stays read";

  char cls[CInfInfo::kText];
  EXPECT_TRUE(inf.GetClass(GhostPdf().c_str(), cls, sizeof cls));
  EXPECT_STREQ(cls, "Printer");
  // GetClass fails rather than truncating when the text and its terminator do not fit. The 7-byte
  // and 8-byte buffers sit on either side of that limit.
  char small[7];
  EXPECT_FALSE(inf.GetClass(GhostPdf().c_str(), small, sizeof small)) << "\"Printer\" needs 8 bytes";
  char exact[8];
  EXPECT_TRUE(inf.GetClass(GhostPdf().c_str(), exact, sizeof exact));
}

// One CInfInfo is reused across all the files, so each case also shows what a failed Init leaves
// in the accessors.
TEST(InfInfo, ModelsSectionsAndDrivers) {
  ItemCd cd("inf_models");
  // The manufacturer line lists NTx86 and NTamd64, but kModels holds only [Corvane.NTx86], and the
  // cases expect that section.
  cd.File("dec.inf", Inf("Printer", "\"Corvane\"=Corvane,NTx86,NTamd64", kModels));
  cd.File("plain.inf", Inf("Printer", "Corvane", "[Corvane]\r\n\"Corvane Plain\" = PLAIN.GPD\r\n[PLAIN.GPD]\r\n"
                                                 "Include=ntprint.inf\r\n"));
  cd.File("nomodels.inf", Inf("Printer", "\"Corvane\"=Corvane", "[Other]\r\nx=y\r\n"));
  // Neither the NTia64 section nor an undecorated [Corvane] exists in kModels, so every lookup in
  // this file fails.
  cd.File("nodecor.inf", Inf("Printer", "\"Corvane\"=Corvane,NTia64", kModels));
  // Has a Version section with a class but no Manufacturer section.
  cd.File("nomfg.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n");
  ASSERT_TRUE(cd.Start(""));
  CInfInfo inf(cd.Log());

  // Holds the Init arguments (file, model index, driver name), the expected result, and what the
  // accessors then report. In kModels, model 0's section includes NTPRINT.INF and needs
  // UNIDRV.OEM, and it is expected universal. Model 1's section also includes corvane.inf and
  // needs PSCRIPT.OEM, and it is expected not universal.
  struct Case {
    const char* name;
    const char* file;
    int index;
    const char* driver;
    bool ok;
    const char* models;
    const char* chosen;
    int chosenIndex;
    bool universal;
  } cases[] = {
      {"decoration fallback", "dec.inf", 0, "", true, "Corvane.NTx86", "Corvane CV-2400 Series PCL 6", 0, true},
      {"second model by index", "dec.inf", 1, "", true, "Corvane.NTx86", "Corvane CV-2400 Series PS", 1, false},
      {"by name", "dec.inf", 0, "corvane cv-2400 series ps", true, "Corvane.NTx86", "corvane cv-2400 series ps", 1,
       false},
      {"index past the end", "dec.inf", 5, "", false, "Corvane.NTx86", "", 0, false},
      // A line without "=": SetupAPI gives its text as the key and as field 1, which names no section.
      {"models line without fields", "dec.inf", 2, "", true, "Corvane.NTx86", "Corvane Bare", 2, false},
      {"manufacturer is the models section; includes without needs", "plain.inf", 0, "", true, "Corvane",
       "Corvane Plain", 0, false},
      {"no models lines and no decoration", "nomodels.inf", 0, "", false, "", "", 0, false},
      {"decorated section missing too", "nodecor.inf", 0, "", false, "", "", 0, false},
      {"no manufacturer section", "nomfg.inf", 0, "", false, "", "", 0, false},
  };
  for (const Case& c : cases) {
    // Puts the case name into any failure message from this iteration.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(inf.Init(cd.Path(c.file).c_str(), c.index, c.driver), c.ok);
    // Every file here declares Class=Printer, nomfg.inf included, so the class is read even when
    // Init later fails.
    EXPECT_STREQ(inf.Class(), "Printer");
    EXPECT_STREQ(inf.ModelsSection(), c.models);
    // For "index past the end" the models section is still reported, but the driver name is empty
    // and the index is 0.
    EXPECT_STREQ(inf.DriverName(), c.chosen);
    EXPECT_EQ(inf.DriverIndex(), c.chosenIndex);
    // The universal flag is checked only after a successful Init and is ignored in the failing
    // cases.
    if (c.ok) {
      EXPECT_EQ(inf.IsUniversalDriver(), c.universal);
    }
  }
  // Checked once after the loop, because the log collects the lines from every case.
  EXPECT_TRUE(cd.Logged("Can not find driver name using index [5]")) << cd.LogText();
}

// Covers an Image INF, which still yields a driver name, and a Net INF, which stops after the
// class. Missing files and files that are not INF text fail and leave the class empty.
TEST(InfInfo, ImageOtherAndBrokenFiles) {
  ItemCd cd("inf_image");
  cd.File("scan.inf", Inf("Image", "Corvane=CorvaneScan", "[CorvaneScan]\r\n\"Corvane CV Scanner\" = SCAN.Install\r\n"));
  // The only model line is an empty quoted string.
  cd.File("scan0.inf", Inf("Image", "Corvane=CorvaneScan", "[CorvaneScan]\r\n\"\"\r\n"));
  cd.File("net.inf", Inf("Net", "Corvane=CorvaneNet", "[CorvaneNet]\r\nx = y\r\n"));
  cd.File("noclass.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\n");
  // Bytes with no INF structure, built with an explicit length of 16 so the embedded zero bytes
  // are kept.
  cd.File("bad.inf", std::string("\x7f\x45\x4c\x46\x02\x01\x01\0\0\0\xff\xfe[[[[", 16));
  ASSERT_TRUE(cd.Start(""));
  CInfInfo inf(cd.Log());
  ASSERT_TRUE(inf.Init(cd.Path("scan.inf").c_str(), 0, ""));
  EXPECT_STREQ(inf.Class(), "Image");
  EXPECT_STREQ(inf.DriverName(), "Corvane CV Scanner");
  EXPECT_FALSE(inf.IsUniversalDriver());
  EXPECT_FALSE(inf.Init(cd.Path("scan0.inf").c_str(), 0, "")) << "an empty model name is no driver name";
  EXPECT_TRUE(cd.Logged("Can not find driver name")) << cd.LogText();
  EXPECT_TRUE(inf.Init(cd.Path("net.inf").c_str(), 0, "")) << "another class ends after the class";
  EXPECT_STREQ(inf.Class(), "Net");
  // Init succeeds for the Net class without reading its Manufacturer section, so no models section
  // is set.
  EXPECT_STREQ(inf.ModelsSection(), "");
  EXPECT_FALSE(inf.Init(cd.Path("noclass.inf").c_str(), 0, ""));
  // Shows that the class from the previous file is not kept once a file has no Class line.
  EXPECT_STREQ(inf.Class(), "");
  EXPECT_FALSE(inf.Init(cd.Path("missing.inf").c_str(), 0, ""));
  // An absent file fails at SetupOpenInfFile, and the log line names the call and the path.
  EXPECT_TRUE(cd.Logged("SetupOpenInfFile(" + cd.Path("missing.inf") + ")")) << cd.LogText();
  EXPECT_FALSE(inf.Init(cd.Path("bad.inf").c_str(), 0, "")) << "a file named .inf that is no INF";
  EXPECT_STREQ(inf.Class(), "");
  // Looks only at the name: the extension is matched without regard to case and must end the name.
  EXPECT_TRUE(CInfInfo::IsInfFile("x.INF"));
  EXPECT_FALSE(CInfInfo::IsInfFile("x.inf.bak"));
}

TEST(InfInfo, FaultInsideSetupApiIsCaught) {
  ItemCd cd("inf_fault");
  ASSERT_TRUE(cd.Start(""));
  CInfInfo inf(cd.Log());
  // A handle that is no open INF: SetupAPI reads through it and faults; the guard reports failure.
  HINF bogus = reinterpret_cast<HINF>(static_cast<uintptr_t>(0x10));
  // Both methods are called directly with a handle that was never opened.
  EXPECT_FALSE(inf.CheckDriverNameAndIndex(bogus, "Corvane", 0, "x"));
  EXPECT_FALSE(inf.GetInfo(bogus, 0, ""));
  std::string log = cd.LogText();
  // Each guarded method logs a "GPF in" line with its own name. The expected text keeps the two
  // spaces.
  EXPECT_NE(log.find("GPF in  CInfInfo::CheckDriverNameAndIndex()"), std::string::npos) << log;
  EXPECT_NE(log.find("GPF in  CInfInfo::GetInfo()"), std::string::npos) << log;
}

// ---- Target search ----------------------------------------------------------------------------------------

TEST(Collector, FindFileTakesSetupExeThenTheInfOfTheClass) {
  // One folder for each outcome: setup.exe beside an INF, two INFs of different classes next to a
  // decoy with a near extension, an INF name holding garbage, a file named only ".inf", and an
  // empty folder.
  ItemCd cd("col_find");
  cd.File("both\\setup.exe", "MZ");
  cd.File("both\\a.inf", Inf("Printer", "Corvane", "[Corvane]\r\n\"A\" = A\r\n"));
  cd.File("two\\image.inf", Inf("Image", "Corvane", "[Corvane]\r\n\"Scan\" = S\r\n"));
  cd.File("two\\printer.inf", Inf("Printer", "Corvane", "[Corvane]\r\n\"P\" = P\r\n"));
  cd.File("two\\readme.info", "not an INF");
  cd.File("notinf\\x.inf", "garbage\x01\x02");
  cd.File("dotonly\\.inf", "no INF at all");
  cd.Folder("empty");
  ASSERT_TRUE(cd.Start(""));
  CCollector collector(cd.Env());
  char out[CCollector::kPath];
  int kind = -1;
  // setup.exe is chosen over a.inf even though a.inf has the requested class.
  EXPECT_EQ(collector.FindFile(cd.Path("both").c_str(), "Printer", out, sizeof out, &kind), 0u);
  EXPECT_EQ(kind, CCollector::kKindSetup);
  EXPECT_EQ(std::string(out), cd.Path("both\\setup.exe"));
  TARGET_INFO t = {};
  ASSERT_TRUE(collector.SearchTarget(cd.Path("both").c_str(), "Printer", &t));
  EXPECT_EQ(t.type, CCollector::kTypeSetup);
  // The path is recorded under "$SRC_DIR$" in upper case, and a setup program gets no driver name.
  EXPECT_STREQ(t.path, "$SRC_DIR$\\BOTH\\SETUP.EXE");
  EXPECT_EQ(std::string(t.directory), cd.Path("both"));
  EXPECT_STREQ(t.name, "");

  // Whatever order the folder lists them in, the class decides.
  EXPECT_EQ(collector.FindFile(cd.Path("two").c_str(), "printer", out, sizeof out, &kind), 0u);
  EXPECT_EQ(std::string(out), cd.Path("two\\printer.inf"));
  EXPECT_EQ(kind, CCollector::kKindInf);
  EXPECT_EQ(collector.FindFile((cd.Path("two") + "\\").c_str(), "Image", out, sizeof out, &kind), 0u);
  EXPECT_EQ(std::string(out), cd.Path("two\\image.inf")) << "one separator after a trailing backslash";
  // Returns 2 when no file of the class exists, and also for an empty folder with no class given.
  EXPECT_EQ(collector.FindFile(cd.Path("two").c_str(), "Net", out, sizeof out, &kind), 2u);
  EXPECT_EQ(collector.FindFile(cd.Path("empty").c_str(), "", out, sizeof out, &kind), 2u);
  EXPECT_EQ(collector.FindFile(cd.Path("notinf").c_str(), "Printer", out, sizeof out, &kind), 2u)
      << "a file named .inf that is no INF has no class";
  EXPECT_EQ(collector.FindFile(cd.Path("notinf").c_str(), "", out, sizeof out, &kind), 0u) << "no class: any INF";
  ASSERT_TRUE(collector.SearchTarget(cd.Path("notinf").c_str(), "", &t));
  // An INF with no readable class, found without asking for a class, is recorded as kTypeNoClass.
  EXPECT_EQ(t.type, CCollector::kTypeNoClass);
  // A file named ".inf" alone: no class, a log line, nothing found for a class.
  EXPECT_EQ(collector.FindFile(cd.Path("dotonly").c_str(), "Printer", out, sizeof out, &kind), 2u);
  EXPECT_TRUE(cd.Logged("SetupOpenInfFile(" + cd.Path("dotonly\\.inf") + ")")) << cd.LogText();
  t = TARGET_INFO{};
  // FindTarget returns false when no file of the class is found.
  EXPECT_FALSE(collector.FindTarget(cd.Path("dotonly").c_str(), "Printer", "English", "", &t));

  // Buffers: 87 for bad arguments, 122 when the path does not fit (exact fit works).
  EXPECT_EQ(collector.FindFile(nullptr, "", out, sizeof out, &kind), 87u);
  EXPECT_EQ(collector.FindFile(cd.Path("two").c_str(), "", nullptr, 10, &kind), 87u);
  std::string setup = cd.Path("both\\setup.exe");
  // setup.size() bytes hold the path but not its terminator, so the call returns 122; one byte
  // more fits exactly.
  EXPECT_EQ(collector.FindFile(cd.Path("both").c_str(), "", out, setup.size(), &kind), 122u);
  EXPECT_EQ(collector.FindFile(cd.Path("both").c_str(), "", out, setup.size() + 1, &kind), 0u);
  std::string deep = cd.Path("") + "\\" + std::string(1100, 'd');
  // A path to a folder that does not exist, with a last name 1100 characters long, returns 122
  // rather than 2.
  EXPECT_EQ(collector.FindFile(deep.c_str(), "", out, sizeof out, &kind), 122u);
}

TEST(Collector, InfTypes) {
  ItemCd cd("col_types");
  cd.File("p.inf", Inf("Printer", "\"Corvane\"=Corvane,NTx86", kModels));
  cd.File("i.inf", Inf("Image", "Corvane", "[Corvane]\r\n\"Scan One\" = S\r\n"));
  cd.File("n.inf", Inf("Net", "Corvane", "[Corvane]\r\n\"Net\" = N\r\n"));
  cd.File("c.inf", "[Version]\r\nSignature=\"$Windows NT$\"\r\n");
  ASSERT_TRUE(cd.Start(""));
  CCollector collector(cd.Env());
  char name[256];
  // The name is the first model of [Corvane.NTx86]. The cases expect 3 for Printer, 4 for Image, 5
  // for Net and 0 for an INF without a class.
  EXPECT_EQ(collector.GetInfInfo(cd.Path("p.inf").c_str(), name, sizeof name), 3);
  EXPECT_STREQ(name, "Corvane CV-2400 Series PCL 6");
  EXPECT_EQ(collector.GetInfInfo(cd.Path("i.inf").c_str(), name, sizeof name), 4);
  EXPECT_STREQ(name, "Scan One");
  EXPECT_EQ(collector.GetInfInfo(cd.Path("n.inf").c_str(), name, sizeof name), 5);
  EXPECT_EQ(collector.GetInfInfo(cd.Path("c.inf").c_str(), name, sizeof name), 0);
}

// Each case builds a fresh CD holding only the listed INFs under comp and checks which folder
// FindTarget takes. For French on a 32-bit system with code 18, the expected order is: comp
// itself, the TOS_DIR names, VISTA, French, English, VISTA\French, VISTA\English, French\VISTA,
// English\VISTA.
TEST(Collector, DirectoryOrder) {
  struct Case {
    const char* name;
    std::vector<const char*> files;  // INFs placed under the component folder
    const char* language;
    int osCode;
    bool is64;
    const char* found;  // folder of the hit (relative), or nullptr: nothing
  } cases[] = {
      {"the folder itself first", {"a.inf", "VISTA\\b.inf"}, "French", 18, false, ""},
      {"OS define's _DIR names before the 64-bit Vista names",
       {"WinXP_VISTA_64\\b.inf", "CustomA\\a.inf"}, "", 18, true, "CustomA"},
      {"64-bit Vista: WinXP_VISTA_64 before VISTA", {"VISTA\\b.inf", "WinXP_VISTA_64\\a.inf"}, "", 18, true,
       "WinXP_VISTA_64"},
      {"32-bit Vista: VISTA first", {"WinXP_VISTA_64\\a.inf", "VISTA\\b.inf"}, "", 18, false, "VISTA"},
      {"list names before the language", {"French\\a.inf", "VISTA\\b.inf"}, "French", 18, false, "VISTA"},
      {"language, then English", {"English\\a.inf", "French\\b.inf"}, "French", 18, false, "French"},
      {"English before name\\language", {"VISTA\\French\\b.inf", "English\\a.inf"}, "French", 18, false, "English"},
      {"name\\language before name\\English", {"VISTA\\English\\a.inf", "VISTA\\French\\b.inf"}, "French", 18,
       false, "VISTA\\French"},
      {"name\\English before language\\name", {"French\\VISTA\\b.inf", "VISTA\\English\\a.inf"}, "French", 18,
       false, "VISTA\\English"},
      {"language\\name before English\\name", {"English\\VISTA\\a.inf", "French\\VISTA\\b.inf"}, "French", 18,
       false, "French\\VISTA"},
      {"English\\name last", {"English\\VISTA\\a.inf"}, "French", 18, false, "English\\VISTA"},
      {"no language: only the list names", {"English\\VISTA\\a.inf", "French\\a.inf"}, "", 18, false, nullptr},
      {"language English: its folders once, then stop", {"English\\VISTA\\a.inf"}, "English", 18, false,
       "English\\VISTA"},
      {"another Windows version's names are not tried", {"WIN9X\\a.inf"}, "", 18, false, nullptr},
      {"Windows 98 SE", {"WIN9X\\a.inf", "WIN98\\b.inf"}, "", 7, false, "WIN9X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ItemCd cd("col_order");
    for (const char* f : c.files)
      cd.File(std::string("comp\\") + f, Inf("Printer", "Corvane", "[Corvane]\r\n\"CV\" = CV\r\n"));
    cd.Folder("comp");
    // Adds the folder list for the OS define "TOS" that is passed to FindTarget below.
    ASSERT_TRUE(cd.Start("[TOS_DIR]\r\nCustomA\r\n\r\nCustomB\r\n"));
    CCollector collector(cd.Env());
    TARGET_INFO t = {};
    // The record is pre-set to -7, so a miss can be shown to leave it unwritten.
    t.type = -7;
    bool found = collector.FindTarget(cd.Path("comp").c_str(), "Printer", c.language, "TOS", &t, c.osCode, c.is64);
    if (!c.found) {
      EXPECT_FALSE(found);
      EXPECT_EQ(t.type, -7) << "the record stays as it was";
      continue;
    }
    ASSERT_TRUE(found);
    // An empty found value means the comp folder itself.
    std::string dir = std::string(c.found).empty() ? cd.Path("comp") : cd.Path(std::string("comp\\") + c.found);
    EXPECT_EQ(std::string(t.directory), dir);
    EXPECT_EQ(t.type, CCollector::kTypePrinter);
    EXPECT_STREQ(t.name, "CV");
    std::string recorded = std::string(t.path);
    // The recorded path sits under "$SRC_DIR$" in upper case, so comp appears as COMP.
    EXPECT_EQ(recorded.find("$SRC_DIR$\\COMP\\"), 0u) << recorded;
  }
}

// Covers a missing folder, an empty folder name and a null record, then searches for the running
// system, whose OS define kBaseData names TESTOS.
TEST(Collector, MissingFolderAndRunningSystem) {
  ItemCd cd("col_missing");
  cd.File("comp\\WinXP_2000_VISTA_32\\a.inf", Inf("Printer", "Corvane", "[Corvane]\r\n\"CV\" = CV\r\n"));
  cd.File("comp\\WinXP_VISTA_64\\a.inf", Inf("Printer", "Corvane", "[Corvane]\r\n\"CV\" = CV\r\n"));
  cd.File("comp\\Run64\\a.inf", Inf("Printer", "Corvane", "[Corvane]\r\n\"CV\" = CV\r\n"));
  ASSERT_TRUE(cd.Start("[TESTOS_DIR]\r\nRun64\r\n"));
  CCollector collector(cd.Env());
  TARGET_INFO t = {};
  EXPECT_FALSE(collector.FindTarget(cd.Path("nothere").c_str(), "Printer", "", "", &t));
  EXPECT_TRUE(cd.Logged("[" + cd.Path("nothere") + "] directory is not available!!!!"));
  EXPECT_FALSE(collector.FindTarget("", "Printer", "", "", &t));
  EXPECT_FALSE(collector.FindTarget(cd.Path("comp").c_str(), "Printer", "", "", nullptr));
  // The running system (code 0): its OS define's folder first.
  ASSERT_TRUE(collector.FindTarget(cd.Path("comp").c_str(), "Printer", "", cd.Env().OsString(), &t));
  // Run64 from TESTOS_DIR is found even though the built-in WinXP folders exist too.
  EXPECT_EQ(std::string(t.directory), cd.Path("comp\\Run64"));
  // Without an OS define only the built-in names of the running system (none for 64-bit Windows 2000 and
  // the NT versions classified with it).
  std::vector<std::string> names = collector.DirectoryNames("", 0, false);
  // The expected folder is whichever of the two built-in names comes first in the running system's
  // list, or none. The expectation therefore follows the system the test runs on.
  std::string expected;
  for (const std::string& n : names)
    if (expected.empty() && (n == "WinXP_2000_VISTA_32" || n == "WinXP_VISTA_64")) expected = cd.Path("comp\\" + n);
  t = TARGET_INFO{};
  // When neither name is in the list, FindTarget must fail and the directory must stay empty.
  EXPECT_EQ(collector.FindTarget(cd.Path("comp").c_str(), "Printer", "", "", &t), !expected.empty());
  EXPECT_EQ(std::string(t.directory), expected);
}

}  // namespace
