# Precompiled headers: the Qt and standard headers that nearly every file of the screens, their
# tools and the tests includes are compiled once for the whole build instead of once per file:
# parsing them took about half of each compilation. Off with -DPORTIVA_PCH=OFF.
option(PORTIVA_PCH "Compile the common Qt headers once for every target" ON)

set(PORTIVA_ENTETES_COMMUNES
    <QByteArray> <QCoreApplication> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList>
    <QObject> <QPointer> <QSet> <QString> <QStringList> <QTimer> <QVariant>
    <QSqlDatabase> <QSqlError> <QSqlQuery>
    <QApplication> <QComboBox> <QDialog> <QHeaderView> <QLabel> <QLineEdit> <QPushButton>
    <QTableWidget> <QWidget>
    <functional> <memory> <optional> <utility> <vector>)

# The folders whose code is built on Qt Widgets: their targets share the headers. The store and
# the programmer library (and the tools built on them alone) use Qt Core only and keep their own.
set(PORTIVA_DOSSIERS_ECRANS
    src/app src/keys src/registry src/reports src/rights src/shell
    tools/base tools/benchcle tools/captures tools/prog tools/registre)

# A precompiled header is used only by a compilation that defines the same macros: every target
# sharing one gets the whole set of Qt module macros (they only say which modules are linked).
set(PORTIVA_MACROS_QT QT_CORE_LIB QT_GUI_LIB QT_WIDGETS_LIB QT_SQL_LIB QT_SERIALPORT_LIB
    QT_PRINTSUPPORT_LIB)

# Makes every C++ target of the screens' folders and of the tests reuse one set of precompiled
# headers. The test headers stay out of it: Qt's test module defines a macro per target folder.
function(portiva_precompiler_entetes)
    if(NOT PORTIVA_PCH)
        return()
    endif()
    set(vide ${CMAKE_BINARY_DIR}/portiva_entetes.cpp)
    file(WRITE ${vide} "// Holds the precompiled headers.\n")
    add_library(portiva_entetes OBJECT ${vide})
    target_link_libraries(portiva_entetes PRIVATE Qt6::Widgets Qt6::Sql Qt6::SerialPort
        Qt6::PrintSupport)
    target_compile_definitions(portiva_entetes PRIVATE ${PORTIVA_MACROS_QT})
    target_precompile_headers(portiva_entetes PRIVATE ${PORTIVA_ENTETES_COMMUNES})
    set_target_properties(portiva_entetes PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    # Every target of the folders built (the tests' folder only when the tests are), by where
    # its CMake file is.
    portiva_cibles(cibles ${PROJECT_SOURCE_DIR})
    foreach(cible IN LISTS cibles)
        get_target_property(type ${cible} TYPE)
        if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY)$")
            continue()
        endif()
        get_target_property(source ${cible} SOURCE_DIR)
        file(RELATIVE_PATH relatif ${PROJECT_SOURCE_DIR} ${source})
        foreach(dossier IN LISTS PORTIVA_DOSSIERS_ECRANS ITEMS tests)
            if(relatif STREQUAL dossier OR relatif MATCHES "^${dossier}/")
                target_compile_definitions(${cible} PRIVATE ${PORTIVA_MACROS_QT})
                target_precompile_headers(${cible} REUSE_FROM portiva_entetes)
                break()
            endif()
        endforeach()
    endforeach()
endfunction()

# Every target defined in `dossier` and the folders under it.
function(portiva_cibles resultat dossier)
    get_property(cibles DIRECTORY ${dossier} PROPERTY BUILDSYSTEM_TARGETS)
    get_property(sous DIRECTORY ${dossier} PROPERTY SUBDIRECTORIES)
    foreach(sd IN LISTS sous)
        portiva_cibles(cibles_sd ${sd})
        list(APPEND cibles ${cibles_sd})
    endforeach()
    set(${resultat} ${cibles} PARENT_SCOPE)
endfunction()
