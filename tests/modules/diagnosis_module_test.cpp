// The reference diagnosis and test-page module (Cvdiag.dll), called as setup calls it, against Wine's spooler:
// queues of the test's own on file ports, so that what a test page prints can be read back (Wine's PostScript
// driver writes PostScript to the port).
#include <windows.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "base/module_api.h"
#include "gui_driver.h"
#include "module_fixture.h"
#include "spooler_fixture.h"
#include "test_support.h"

using namespace testing_support;

namespace {

// Current process id as text; it is added to driver and queue names so that each test process
// works on names of its own.
std::string Pid() { return std::to_string(GetCurrentProcessId()); }
// True when part occurs anywhere in text; an empty part always counts as found.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Each test gets the module loaded, a scratch folder used as the temporary folder (where
// Cvdiag.log is read from), and a driver with a queue of its own whose port is a file in that
// folder. Members are built in declaration order, so dir must stay above port, whose file name
// comes from dir.
class DiagnosisModule : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed load reports the module path that was looked for.
    ASSERT_TRUE(module.ok()) << ReferenceFile("Cvdiag.dll");
    ASSERT_TRUE(spooler.AddDriver(driver));
    // The queue prints to the file port, so whatever the module prints can be read back with
    // port.Printed().
    ASSERT_TRUE(spooler.AddQueue(queue, driver, port.name()));
  }
  // Looks up an export by name, typed as Fn. A missing export is a non-fatal failure and comes
  // back null, so each caller still ASSERTs on the result before calling it.
  template <class Fn>
  Fn Get(const char* name) {
    Fn fn = module.Get<Fn>(name);
    EXPECT_TRUE(fn) << name;
    return fn;
  }
  // Read fresh on every call; tests stream it after a failed check.
  std::string Log() const { return FileText(dir.path(), "Cvdiag.log"); }

  LoadedModule module{"Cvdiag.dll"};
  ScratchDir dir{"cvdiag"};
  TempFolder temp{dir.path()};
  const std::string driver = "CvModTest Model " + Pid() + " PS", queue = "CvModTest Diag " + Pid();
  FilePort port{dir.File("printed.ps")};
  SpoolerFixture spooler;
};

TEST_F(DiagnosisModule, TheTestPageShowsThePrinterTheTextTheAddressAndTheBitmap) {
  auto printTestPage = Get<PFN_PrintTestPage>("PrintTestPage");
  ASSERT_TRUE(printTestPage);
  const std::string resources = BinFile("resource\\CVres.dll");
  // The arguments are the queue, the text line, an address given inside quotes, the resource
  // module and a bitmap resource name; 1 means the page was printed.
  ASSERT_EQ(printTestPage(queue.c_str(), "CV-2400 Series test page", "\"http://127.0.0.1/corvane\"", resources.c_str(),
                          "SAMPLE_LOGO"),
            1)
      << Log();
  const std::string page = port.Printed();
  // Wine's PostScript driver starts the job with this header; anything else means the port file
  // holds no page from it.
  ASSERT_EQ(page.compare(0, 10, "%!PS-Adobe"), 0) << page.substr(0, 200);
  PutFile(OutDir("printed") + "\\test_page.ps", page);  // what Wine printed, for a person to look at
  EXPECT_TRUE(Has(page, "%%Pages: 1")) << "one page";
  const std::string shown = PostScriptText(page);
  // Only the first two characters of the port's name are looked for in the printed text.
  for (const std::string& part : {std::string("Printer test page"), "Printer: " + queue, "Driver: " + driver,
                                  "Port: " + port.name().substr(0, 2), std::string("CV-2400 Series test page"),
                                  std::string("http://127.0.0.1/corvane")})  // without its quotes
    EXPECT_TRUE(Has(shown, part)) << part << "\n" << shown;
  // The quotes around the address are dropped when it is printed: no quote stands before http.
  EXPECT_FALSE(Has(shown, "\"http")) << shown;
  EXPECT_TRUE(Has(page, "/ImageType 1")) << "the bitmap is drawn";
  EXPECT_TRUE(Has(Log(), "test page printed as job")) << Log();

  // A bitmap file in place of a resource name; a bitmap found nowhere leaves the page without it.
  struct Row {
    const char* name;
    std::string bitmap;
    bool image;
  } rows[] = {
      {"bitmap file", SampleFile("bitmaps\\sample_printer.bmp"), true},
      {"no such bitmap", "NO_SUCH_BITMAP", false},
      {"no bitmap", "", false},
  };
  // For each row the port file is deleted first, so Printed() returns only this row's page. The
  // title must appear in every case, but the image only where the bitmap was found.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    DeleteFileA(port.name().c_str());
    ASSERT_EQ(printTestPage(queue.c_str(), "text", "", resources.c_str(), row.bitmap.c_str()), 1) << Log();
    const std::string again = port.Printed();
    EXPECT_TRUE(Has(PostScriptText(again), "Printer test page"));
    EXPECT_EQ(Has(again, "/ImageType 1"), row.image);
  }
  // The NO_SUCH_BITMAP row is the one that names a bitmap which cannot be found.
  EXPECT_TRUE(Has(Log(), "the bitmap [NO_SUCH_BITMAP] is neither a file nor in the resource module")) << Log();
}

TEST_F(DiagnosisModule, APrinterThatCannotPrintGivesMinusOneSoThatSetupPrintsTheSystemPage) {
  auto printTestPage = Get<PFN_PrintTestPage>("PrintTestPage");
  auto metaTestPage = Get<PFN_MetaTestPage>("MetaTestPage");
  auto printPrnFile = Get<PFN_PrintPrnFile>("PrintPrnFile");
  // All three entry points answer -1 for a printer that does not exist, the value on which setup
  // falls back to the system test page.
  ASSERT_TRUE(printTestPage && metaTestPage && printPrnFile);
  const std::string file = dir.File("page.prn");
  // A minimal print file, so the failure can only come from the printer name.
  ASSERT_TRUE(PutFile(file, "%!PS\n"));
  const std::string missing = "CvModTest no such printer " + Pid();
  EXPECT_EQ(printTestPage(missing.c_str(), "t", "u", "", ""), -1);
  EXPECT_EQ(metaTestPage(missing.c_str(), file.c_str()), -1);
  EXPECT_EQ(printPrnFile(missing.c_str(), file.c_str()), -1);
  // Null text, address, resource module and bitmap are taken as empty strings, and the page still
  // prints on the real queue.
  EXPECT_EQ(printTestPage(queue.c_str(), nullptr, nullptr, nullptr, nullptr), 1) << "null texts are empty texts";
  EXPECT_TRUE(Has(Log(), "the printer [" + missing + "] has no device context")) << Log();
}

TEST_F(DiagnosisModule, AMetafileIsPlayedOntoOnePageWhateverItsForm) {
  auto metaTestPage = Get<PFN_MetaTestPage>("MetaTestPage");
  ASSERT_TRUE(metaTestPage);
  // The same drawing as an enhanced metafile, a Windows metafile and a placeable Windows metafile.
  const std::string emf = dir.File("page.emf"), wmf = dir.File("page.wmf"), apm = dir.File("page_placeable.wmf");
  // Enhanced metafile frames are in hundredths of a millimetre, so 10000 x 5000 gives the 100 x 50
  // mm.
  RECT frame = {0, 0, 10000, 5000};  // 100 x 50 mm
  HDC e = CreateEnhMetaFileA(nullptr, emf.c_str(), &frame, nullptr);
  ASSERT_TRUE(e);
  Rectangle(e, 10, 10, 300, 150);
  TextOutA(e, 20, 40, "Metafile page", 13);
  // Closing writes the file; deleting the returned handle only frees it, and the file stays.
  DeleteEnhMetaFile(CloseEnhMetaFile(e));
  HDC w = CreateMetaFileA(wmf.c_str());
  ASSERT_TRUE(w);
  Rectangle(w, 10, 10, 300, 150);
  TextOutA(w, 20, 40, "Metafile page", 13);
  DeleteMetaFile(CloseMetaFile(w));
  std::string bits = FileText(dir.path(), "page.wmf");
  // The file must be larger than the 18-byte header that every Windows metafile begins with, so it
  // also holds the rectangle and text records.
  ASSERT_GT(bits.size(), 18u);
  std::string placeable(22, '\0');
  // Eleven WORDs, 22 bytes, are put in front of the Windows metafile bits to make the placeable
  // form; the memcpy relies on WORD's little-endian layout.
  const WORD header[11] = {0xCDD7, 0x9AC6, 0, 0, 0, 300, 150, 1440, 0, 0, 0};
  memcpy(&placeable[0], header, sizeof header);
  ASSERT_TRUE(PutFile(apm, placeable + bits));
  const std::string notMetafile = dir.File("notes.txt"), tiny = dir.File("tiny.wmf");
  ASSERT_TRUE(PutFile(notMetafile, "this is text, not a metafile"));
  // Only the first four bytes of that header and nothing after: a file that starts like a
  // placeable metafile but cannot be read as one.
  ASSERT_TRUE(PutFile(tiny, std::string("\xD7\xCD\xC6\x9A", 4)));

  const struct {
    const char* name;
    std::string file;
    int result;
  } rows[] = {
      {"enhanced metafile", emf, 1},
      {"Windows metafile", wmf, 1},
      {"placeable Windows metafile", apm, 1},
      {"text file", notMetafile, -1},
      {"placeable key alone", tiny, -1},
      {"missing file", dir.File("none.emf"), -1},
  };
  // Rows expecting 1 must print the drawing's text; rows expecting -1 must leave nothing on the
  // port, which is checked right after its file was deleted.
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    DeleteFileA(port.name().c_str());
    EXPECT_EQ(metaTestPage(queue.c_str(), row.file.c_str()), row.result) << Log();
    const std::string page = port.Printed();
    if (row.result == 1) {
      EXPECT_TRUE(Has(PostScriptText(page), "Metafile page")) << PostScriptText(page);
    } else {
      EXPECT_EQ(page, "") << "nothing is printed";
    }
  }
  EXPECT_TRUE(Has(Log(), "is not a metafile that can be read")) << Log();
}

TEST_F(DiagnosisModule, APrintFileGoesToThePrinterByteForByte) {
  auto printPrnFile = Get<PFN_PrintPrnFile>("PrintPrnFile");
  ASSERT_TRUE(printPrnFile);
  std::string content = "%!PS-Adobe-3.0\n%%Title: raw test page\n";
  // The values 0 to 250 repeat and include NUL bytes, so any text-mode handling or stop at a NUL
  // would change what arrives.
  for (int i = 0; i < 20000; ++i) content += static_cast<char>(i % 251);  // every byte value, NULs too
  // The header is 15 + 23 = 38 bytes; with 20000 patterned bytes and 150000 x's the file is 170038
  // bytes, read as 65536 + 65536 + 38966.
  content += std::string(150000, 'x');  // the module reads 64 KiB at a time: three reads
  const std::string file = dir.File("testpage.prn");
  ASSERT_TRUE(PutFile(file, content));
  ASSERT_EQ(printPrnFile(queue.c_str(), file.c_str()), 1) << Log();
  // Equality with the whole content shows that nothing was added, dropped or translated on the
  // way.
  EXPECT_EQ(port.Printed(), content);
  // The logged count is the file's size, 170038 bytes.
  EXPECT_TRUE(Has(Log(), std::to_string(content.size()) + " bytes sent as job")) << Log();

  // The port file is deleted first, so the empty result below shows that the failing calls printed
  // nothing.
  DeleteFileA(port.name().c_str());
  EXPECT_EQ(printPrnFile(queue.c_str(), dir.File("none.prn").c_str()), -1);
  EXPECT_EQ(printPrnFile(queue.c_str(), nullptr), -1);
  EXPECT_EQ(port.Printed(), "");
  EXPECT_TRUE(Has(Log(), "the print file cannot be opened")) << Log();
}

TEST_F(DiagnosisModule, TheQuietCheckLogsTheStateAndAsksForTheTellingCheckOnAProblem) {
  auto diagnosisEx = Get<PFN_DiagnosisEx>("DiagnosisEx");
  ASSERT_TRUE(diagnosisEx);
  const std::string mdl = "Model " + Pid();
  // The arguments are a name, the queue, the model, a device id and the form (0 here); 0 means the
  // printer was found ready.
  EXPECT_EQ(diagnosisEx("CvModTest", queue.c_str(), mdl.c_str(), "VID_1A2B&PID_2400", 0), 0) << Log();
  EXPECT_TRUE(Has(Log(), "driver [" + driver + "], port [" + port.name() + "]")) << Log();
  EXPECT_TRUE(Has(Log(), "the printer is ready")) << Log();
  // No printer named: the queue whose driver names the model.
  EXPECT_EQ(diagnosisEx("cvmodtest", "", ("MODEL " + Pid()).c_str(), "", 0), 0) << Log();
  EXPECT_TRUE(Has(Log(), "DiagnosisEx: printer [" + queue + "] (asked for []")) << Log();

  const std::string missing = "CvModTest no such printer " + Pid();
  // Each of these is a problem and yields 1: a queue that does not exist, a model that no driver
  // names, form 7, and all-null arguments.
  EXPECT_EQ(diagnosisEx("CvModTest", missing.c_str(), mdl.c_str(), "", 0), 1);
  EXPECT_EQ(diagnosisEx("CvModTest", "", "No such model", "", 0), 1);
  EXPECT_EQ(diagnosisEx("CvModTest", queue.c_str(), mdl.c_str(), "", 7), 1) << "a form it does not know";
  EXPECT_EQ(diagnosisEx(nullptr, nullptr, nullptr, nullptr, 0), 1);
  // Read once, so that all three lines are checked in the same log.
  const std::string log = Log();
  EXPECT_TRUE(Has(log, "problem: The printer \"" + missing + "\" is not installed.")) << log;
  EXPECT_TRUE(Has(log, "problem: No printer of this model is installed.")) << log;
  EXPECT_TRUE(Has(log, "DiagnosisEx: unknown form 7")) << log;
}

TEST_F(DiagnosisModule, TheTellingCheckShowsWhatStopsThePrinterAndNothingWhenItIsReady) {
  auto diagnosis = Get<PFN_Diagnosis>("Diagnosis");
  ASSERT_TRUE(diagnosis);
  const std::string mdl = "Model " + Pid();
  // Wine's spooler does not pause a queue (SetPrinter refuses the control): the problem shown here is a
  // printer that is not installed.
  const std::string missing = "CvModTest no such printer " + Pid();

  // A program without a window (a silent run) only logs what it found: nobody could answer a message.
  EXPECT_EQ(diagnosis("CvModTest", missing.c_str(), mdl.c_str(), ""), 1);
  // #32770 is the system dialog class; no box titled Printer diagnosis may appear while the
  // process has no window.
  EXPECT_FALSE(FindWindowA("#32770", "Printer diagnosis"));
  EXPECT_TRUE(Has(Log(), "the problems are not shown: this program shows no window")) << Log();

  // The program's window, as the wizard is: ready shows nothing, a problem a message owned by the window.
  HWND program = CreateWindowExA(0, "STATIC", "CvModTest wizard", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  ASSERT_TRUE(program);
  // The window is made the foreground window and its messages are pumped, before the module is
  // called, so that it can become the message's owner.
  SetForegroundWindow(program);
  testing_support::PumpMessages(100);
  // A ready queue gives 0 without showing a message.
  EXPECT_EQ(diagnosis("CvModTest", queue.c_str(), mdl.c_str(), ""), 0) << "ready: no message";
  EXPECT_FALSE(FindWindowA("#32770", "Printer diagnosis"));

  // -5 is none of the module's results, so a call that never finishes shows up in the check on
  // result.
  int result = -5;
  HWND owner = nullptr;
  std::atomic<bool> done{false};
  // The call runs on a worker thread because it blocks until its box is closed, while this thread
  // must keep pumping messages for the owner window it created.
  std::thread call([&] {
    result = diagnosis("CvModTest", missing.c_str(), mdl.c_str(), "");
    done = true;
  });
  std::string message;
  // Up to 200 rounds of 100 ms of pumping, about 20 s, until the box is found; its owner and text
  // are read, then OK is posted to close it.
  for (int i = 0; i < 200 && message.empty(); ++i) {
    testing_support::PumpMessages(100);  // the message's owner belongs to this thread
    if (HWND box = FindWindowA("#32770", "Printer diagnosis")) {
      owner = GetWindow(box, GW_OWNER);
      char text[1024] = "";
      GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
      message = text;
      // Posting rather than sending leaves this thread free to pump while the box handles the
      // command.
      PostMessageA(box, WM_COMMAND, IDOK, 0);
    }
  }
  // Closing the message enables its owner again, which this thread must answer: it pumps until the call ends.
  gui_driver::WaitUntil([&] { return done.load(); }, 20000, true);
  // The worker has finished by now, so result has been set before it is read.
  call.join();
  DestroyWindow(program);
  EXPECT_EQ(result, 1);
  // The box must be owned by the test's window, the one made foreground.
  EXPECT_EQ(owner, program);
  EXPECT_TRUE(Has(message, "Setup checked the printer \"" + missing + "\":")) << message;
  EXPECT_TRUE(Has(message, "The printer \"" + missing + "\" is not installed.")) << message;
  EXPECT_TRUE(Has(message, "Correct this, then print again.")) << message;
}

}  // namespace
