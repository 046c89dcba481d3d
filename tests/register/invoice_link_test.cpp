// The invoice link opens only an existing regular file of a document type without asking; any
// other type only after the user saw its full path and agreed; a file on another computer is not
// looked at before the user agrees.
#include "register/invoice_link.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scripted_prompts.h"
#include "support/temp_dir.h"

namespace irv::reg {
namespace {

namespace fs = std::filesystem;

TEST(InvoiceLink, OpensDocumentsAsksForOtherTypesRefusesWhatIsNoFile) {
  test::TempDir dir;
  dir.write_file("faktura 7.PDF", "%PDF");
  dir.write_file("skan.jpg", "x");
  dir.write_file("instaluj.exe", "MZ");
  dir.write_file("skrypt.bat", "echo");
  fs::create_directory(dir / "folder.pdf");
  struct Case {
    std::string file;
    std::initializer_list<bool> answers;
    bool opens;
    const char* told;  // part of what the user sees; "" nothing
  };
  const std::string d = dir.str() + "/";
  const Case cases[] = {
      {d + "faktura 7.PDF", {}, true, ""},
      {d + "skan.jpg", {}, true, ""},
      {d + "instaluj.exe", {false}, false, "może być programem"},
      {d + "instaluj.exe", {true}, true, "może być programem"},
      {d + "skrypt.bat", {false}, false, "skrypt.bat"},
      {d + "brak.pdf", {}, false, "Nie znalazłem pliku: "},
      {d + "folder.pdf", {}, false, "To nie jest plik dokumentu"},
      {"\\\\serwer\\faktury\\f1.pdf", {false}, false, "na innym komputerze"},
      {"//serwer/faktury/f1.pdf", {true}, false, "Nie znalazłem pliku: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    test::ScriptedPrompts prompts;
    prompts.answer(c.answers);
    EXPECT_EQ(invoice_link_may_open(c.file, prompts), c.opens);
    if (*c.told == '\0') {
      EXPECT_TRUE(prompts.shown.empty());
    } else {
      EXPECT_TRUE(prompts.has_message(c.told) ||
                  (!prompts.questions().empty() && prompts.questions().front().text.find(c.told) != std::string::npos));
    }
    // A question shows the full path (quoted when it holds a blank).
    for (const auto& q : prompts.questions()) {
      if (q.text.find("programem") != std::string::npos) {
        EXPECT_NE(q.text.find(c.file), std::string::npos) << q.text;
      }
    }
  }
  EXPECT_TRUE(is_unc_path("\\\\a\\b"));
  EXPECT_FALSE(is_unc_path("c:\\a\\b"));
  EXPECT_TRUE(is_document_type("C:\\X\\A.Tiff"));
  EXPECT_FALSE(is_document_type("a.pdf.exe"));
  EXPECT_FALSE(is_document_type("README"));
}

}  // namespace
}  // namespace irv::reg
