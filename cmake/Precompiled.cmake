# Precompiled headers: the standard library, Qt and GoogleTest are parsed once per build instead of
# once per source file. Four kinds of target compile with different flags and definitions, so there
# are four headers, each made by a small target of its own and reused by every target of its kind
# (PRECOMPILE_HEADERS_REUSE_FROM):
#   fondo_pch_base       the layers below the kit (no Qt): the standard library
#   fondo_pch_base_test  their test programs: the same and GoogleTest
#   fondo_pch_qt         the layers from the kit up, the programs and the benchmarks: and Qt
#   fondo_pch_qt_test    their test programs: and Qt Test and GoogleTest
# GCC uses a precompiled header only when every macro it was made with is defined the same way in
# the source that uses it; -Winvalid-pch (which CMake adds) reports a mismatch, so a flag that drifts
# apart shows at once. A target's own extra definitions are allowed.
# Configure with -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON to build without them.

set(FONDO_PCH_STD
  <algorithm> <array> <cctype> <cerrno> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib>
  <cstring> <deque> <exception> <filesystem> <fstream> <functional> <iterator> <limits> <map>
  <memory> <mutex> <optional> <random> <set> <span> <sstream> <string> <string_view>
  <system_error> <unordered_map> <utility> <vector>)

# The Qt classes that more than one source file uses.
set(FONDO_PCH_QT
  <QAction> <QApplication> <QCalendarWidget> <QCheckBox> <QClipboard> <QColor> <QComboBox>
  <QCoreApplication> <QDate> <QDateTime> <QDialog> <QDir> <QEvent> <QEventLoop> <QFile>
  <QFileDialog> <QFileInfo> <QFont> <QFontInfo> <QFontMetrics> <QFrame> <QGuiApplication>
  <QHeaderView> <QIcon> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QListWidget> <QLocale>
  <QMdiArea> <QMdiSubWindow> <QMenu> <QMessageBox> <QMouseEvent> <QPainter> <QPalette> <QPixmap>
  <QPlainTextEdit> <QPoint> <QPointer> <QProgressBar> <QProgressDialog> <QPushButton> <QRect>
  <QRegularExpression> <QResizeEvent> <QScreen> <QScrollBar> <QSignalBlocker> <QString>
  <QStringList> <QStyle> <QTableView> <QTextCharFormat> <QTextEdit> <QTimer> <QToolBar>
  <QToolButton> <QTreeView> <QVBoxLayout> <QWidget>)

set(FONDO_PCH_TEST <gtest/gtest.h>)
set(FONDO_PCH_QT_TEST <QTest> <QAbstractItemModelTester>)

# fondo_pch_owner(NAME HEADERS... LINK libs...): the target that makes one precompiled header. It
# links what its users link, so that it compiles with their definitions and flags.
function(fondo_pch_owner name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "HEADERS;LINK")
  add_library(${name} OBJECT "${CMAKE_SOURCE_DIR}/cmake/precompiled.cpp")
  set_target_properties(${name} PROPERTIES AUTOMOC OFF)
  target_link_libraries(${name} PRIVATE ${arg_LINK})
  target_precompile_headers(${name} PRIVATE ${arg_HEADERS})
endfunction()

# fondo_use_pch(TARGET KIND): TARGET uses the precompiled header of its kind (base, base_test, qt,
# qt_test).
function(fondo_use_pch target kind)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM fondo_pch_${kind})
  # AUTOMOC compiles the moc files of a target's headers in a source of its own, which for nearly
  # every target holds none; loading the precompiled header alone would take it seconds.
  get_target_property(binary_dir ${target} BINARY_DIR)
  set_source_files_properties("${binary_dir}/${target}_autogen/mocs_compilation.cpp"
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
