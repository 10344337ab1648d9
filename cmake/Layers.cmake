# The floors of src/, from the ground up: the one list that both the libraries (src/CMakeLists.txt)
# and the include check (CheckLayers.cmake) are made from. A folder may include itself and the
# floors below it. Folders written on one floor ("access hook") stand beside each other and include
# neither the other. A folder inside another (core/lock inside core) is a room of its own: its
# files belong to it, not to the folder around it.
set(VELMORA_FLOORS
    ui
    platform
    shell
    "access hook"
    core/lock
    core/rules
    core
    app)
