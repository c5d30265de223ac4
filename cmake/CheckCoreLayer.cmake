# Fails when a source of the core library includes a Qt GUI or widget header.
# Run as: cmake -DSOURCES="a;b;c" -P CheckCoreLayer.cmake
set(bad "")
foreach(f IN LISTS SOURCES)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](Qt(Widgets|Gui|Multimedia|MultimediaWidgets)/|Q(Widget|Application|MainWindow|Dialog|Label|PushButton|Painter|Pixmap|Image|Color|Font|GuiApplication|Screen|MessageBox|SoundEffect)[>\"])")
  if(lines)
    list(APPEND bad "${f}: ${lines}")
  endif()
endforeach()
if(bad)
  string(REPLACE ";" "\n" msg "${bad}")
  message(FATAL_ERROR "tw_core must not include GUI or widget headers:\n${msg}")
endif()
