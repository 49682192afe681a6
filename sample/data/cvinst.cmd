// Command sections of the sample product.
[INSTALL_START_INFO]
CT_OPEN_DLG = NORMAL.WELCOME
