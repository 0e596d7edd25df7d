# Another client of the X server beside the program: it holds the server and asks for exposures.
target_sources(${name} PRIVATE "${dir}/ServerPeer.cpp")
# On an X server of its own: the held server and the exposures reach no other suite.
target_sources(${name} PRIVATE "${dir}/OwnSmallServer.cpp")
